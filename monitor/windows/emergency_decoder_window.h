#pragma once
// CANErrorFrm, the emergency decoder: a small window of its own that explains
// one entry of an error history (texts from monitor/emergency_texts). It
// closes on Esc and when another window than the one that holds its opener
// takes the focus.

#include "monitor/emergency_texts.h"
#include "shell/forms/subsystem_forms.h"
#include "shell/ui/child_window.h"

#include <array>

class QLabel;
class QListWidget;

namespace korvane::monitor {

class CANErrorFrm : public shell::ChildWindow, public shell::EmergencyDecoderForm {
    Q_OBJECT
public:
    explicit CANErrorFrm(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    bool Active() const override { return loaded(); }
    // Shows the kept entry again (with the current IsVOKDevice).
    void Refresh_Form() override;
    void SetEmergencyError(std::int32_t errorCode, std::uint8_t errorRegister, const EmergencyData& data,
                           std::int32_t listIndex) override;

    QLabel* xLbl(int index) const { return captions_[static_cast<std::size_t>(index)]; }
    QLabel* Lbl(int index) const { return values_[static_cast<std::size_t>(index)]; }
    QListWidget* ErrLst(int index) const { return lists_[static_cast<std::size_t>(index)]; }

    void setVisible(bool visible) override;

protected:
    void loading() override;
    void deactivated() override;

private:
    // Moves the additional-information row to `topTwips` and fits the window's height to it.
    void placeAdditionalRow(int topTwips);

    std::array<QLabel*, 5> captions_{};
    std::array<QLabel*, 6> values_{};
    std::array<QListWidget*, 2> lists_{};

    // The entry shown.
    std::int32_t errorCode_ = 0;
    std::uint8_t errorRegister_ = 0;
    EmergencyData data_{};
    std::int32_t listIndex_ = -1;
};

} // namespace korvane::monitor
