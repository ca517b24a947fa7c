#pragma once
// NerxModuleFrm: the child window "VOK-Module". It edits the module data of
// the workspace (description, type, number of axes, the six analog outputs),
// shows what the module reported (DSP version, its three texts, its clock),
// clears the module's errors and opens the digital I/O windows and the clock
// dialog.

#include "monitor/device_actual.h"
#include "shell/core/model_data.h"
#include "shell/core/shared_state.h"
#include "shell/forms/subsystem_forms.h"
#include "shell/ui/child_window.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace korvane::parameters {

class NerxModuleFrm : public shell::ChildWindow, public shell::ModuleForm {
    Q_OBJECT
public:
    // Shows the module's status, clock and identity from `actual`.
    // Shows `actual` and edits `model`'s module with `shared`'s flags.
    NerxModuleFrm(const monitor::ActualData& actual, shell::ModelData& model, shell::SharedState& shared);

    QWidget* widget() override { return this; }
    bool Active() const override { return loaded(); }
    // Re-reads every control from the data; showing a value outside a
    // field's limits clamps it in the workspace.
    void Refresh_Form() override;
    void PaintCompareColors() override;
    void RefreshStatus() override;
    void ClearStatus() override;

    // The analog output chosen (0 "none", 1 to 6); kept while the window is closed.
    std::int16_t AONumber = 0;

    QGroupBox* ModulFrames(int i) const { return frames_.at(static_cast<std::size_t>(i)); }
    QLineEdit* ModulDescTxt() const { return description_; }
    QComboBox* ModulTypeCbo() const { return moduleType_; }
    QLineEdit* SetParamAxesTxt() const { return axes_; }
    QComboBox* AONumberCbo() const { return analogChoice_; }
    QLineEdit* AnalogOutputTxt(int i) const { return analog_.at(static_cast<std::size_t>(i)); }
    QLabel* SetParamLbl(int i) const { return reported_.at(static_cast<std::size_t>(i)); }
    QListWidget* ErrorList() const { return errors_; }
    QListWidget* WarningList() const { return warnings_; }
    QPushButton* ClearBtn() const { return clear_; }
    QLabel* TimeDateLbl(int i) const { return clock_.at(static_cast<std::size_t>(i)); }
    QPushButton* SetRTCBtn() const { return setClock_; }
    QPushButton* DIOBtn(int i) const { return digitalIo_.at(static_cast<std::size_t>(i)); }

public slots:
    void Form_Activate();
    void ModulDescTxt_Change();
    void ModulDescTxt_LostFocus();
    void ModulTypeCbo_Click();
    void SetParamAxesTxt_Change();
    void SetParamAxesTxt_LostFocus();
    void AONumberCbo_Click();
    void AnalogOutputTxt_Change(int index);
    void AnalogOutputTxt_LostFocus(int index);
    void ClearBtn_Click();
    void DIOBtn_Click(int index);
    void SetRTCBtn_Click();

protected:
    void loading() override;
    void activated() override { Form_Activate(); }
    void unloading() override { HasFocus = false; }

private:
    // The chosen analog output in the workspace, nullptr for "none".
    shell::AnalogOutPar* chosenOutput() const;
    // Sets a field from the workspace, which runs its change.
    void showField(QLineEdit* field, const std::function<QString()>& storedText, const std::function<void()>& change);

    const monitor::ActualData& actual_;
    shell::ModelData& model_;
    shell::SharedState& shared_;
    std::array<QGroupBox*, 6> frames_{};
    QLineEdit* description_ = nullptr;
    QComboBox* moduleType_ = nullptr;
    QLineEdit* axes_ = nullptr;
    QComboBox* analogChoice_ = nullptr;
    std::array<QLineEdit*, 3> analog_{};
    std::array<QLabel*, 4> reported_{};
    QListWidget* errors_ = nullptr;
    QListWidget* warnings_ = nullptr;
    QPushButton* clear_ = nullptr;
    QGroupBox* clockFrame_ = nullptr;
    std::array<QLabel*, 2> clock_{};
    QPushButton* setClock_ = nullptr;
    std::array<QPushButton*, 2> digitalIo_{};
    // The status words the error and warning lists were built for; none
    // while the window has not built them since it was opened.
    std::optional<std::array<std::int32_t, 2>> listedStatus_;
    // The device clock the clock labels show through the display refresh.
    std::int32_t shownClock_ = 0;
};

} // namespace korvane::parameters
