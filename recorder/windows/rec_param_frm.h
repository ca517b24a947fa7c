#pragma once
// RecParamFrm: the modal dialog "Record Parameter" that sets the takes per
// run, the trigger cycle, the take length and the trigger (variable, edge,
// level). Thin over RecordParameters: every value is stored when its box is
// left or Enter is pressed, every list choice at once; there is no cancel.

#include "recorder/record_parameters.h"

#include <QDialog>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;

namespace korvane::recorder {

class RecParamFrm : public QDialog {
    Q_OBJECT
public:
    explicit RecParamFrm(RecorderState& state, QWidget* parent = nullptr);

    QLineEdit* SetValueTxb(int index) const { return boxes_.at(static_cast<std::size_t>(index)); }
    QComboBox* Cbo(int index) const { return lists_.at(static_cast<std::size_t>(index)); }
    QLabel* TrigUnitLbl() const { return unitLabel_; }

    // The marker of the first showing lasts for the program run (tests reset it).
    static void resetFirstShowing();

public slots:
    void Form_Load();
    void Form_Activate();
    void Cbo_Click(int index);
    void SetValueTxb_Change(int index);
    // A negative index refreshes box -index from its stored value.
    void SetValueTxb_LostFocus(int index);
    void CloseCom_Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RecordParameters rules_;
    std::array<QLineEdit*, 5> boxes_{};   // 1..4 used
    std::array<bool, 5> edited_{};
    std::array<QComboBox*, 2> lists_{};
    QLabel* unitLabel_ = nullptr;
    bool filling_ = false;
};

} // namespace korvane::recorder
