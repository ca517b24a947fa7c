#pragma once
// NerxAxesFrm: the child window "VOK-Axes". It shows one axis of the module
// at a time: its set parameters and motion-control parameters (edited in the
// workspace, limited as typed, with the device's value as a hint), the motor
// and drive types chosen through the database pickers, the actual values
// with the axis's error and warning lists, and the resolver auto-phasing.
// The motion-profile page edits the axis's four profiles (ProfilePage).

#include "axes/auto_phasing.h"
#include "axes/motion_control_fields.h"
#include "axes/set_parameter_fields.h"
#include "monitor/device_actual.h"
#include "shell/forms/subsystem_forms.h"
#include "shell/ui/child_window.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace korvane::axes {

class ProfilePage;

class NerxAxesFrm : public shell::ChildWindow, public shell::AxesForm {
    Q_OBJECT
public:
    // The pages of the tab control.
    enum Page { ParameterPage, MotionControlPage, ProfilePage, ActualValuesPage, AutoPhasingPage };
    static constexpr int ActualValueCount = 7;
    static constexpr int AutoPhaseLabelCount = 9;

    // Shows the status and actual values of `actual`, which the device poll
    // fills, and edits `model`'s axes with `shared`'s flags.
    NerxAxesFrm(monitor::ActualData& actual, shell::ModelData& model, shell::SharedState& shared);

    QWidget* widget() override { return this; }
    bool Active() const override { return loaded(); }
    // Re-reads every control of the shown axis; showing a value outside a
    // field's limits limits it in the workspace.
    void Refresh_Form() override;
    void ShowFirstPage() override;
    // Rebuilds the profile page from profile SelectedProf of SelectedAxis.
    void ActualizeProfileGrid() override;
    void PaintCompareColors() override;
    void RefreshStatus() override;
    void ClearStatus() override;
    void ShowActualValuesPage() override;
    // Shows the auto-phasing status and ends the measurement when the device reports its end.
    void AutoPhaseCheck();
    // Another window that has an axis on, by its caption: Start refuses that axis.
    void setWindowWithAxisOn(std::function<QString(int axis)> query) { autoPhasing_.windowWithAxisOn = std::move(query); }

    QComboBox* AxisCbo() const { return axisList_; }
    QTabWidget* SSTab1() const { return tabs_; }
    QLineEdit* ParamTxt(int i) const { return setFields_.at(static_cast<std::size_t>(i)); }
    QPushButton* ParamBtn(int i) const { return typeButtons_.at(static_cast<std::size_t>(i)); }
    QCheckBox* SendChk(int i) const { return sendBoxes_.at(static_cast<std::size_t>(i)); }
    // The unit label of the ramp fields 5 and 6.
    QLabel* RampUnitLbl(int field) const { return rampUnits_.at(static_cast<std::size_t>(field - 5)); }
    QLineEdit* MControlTxt(int i) const { return motionFields_.at(static_cast<std::size_t>(i)); }
    QComboBox* ShapeCbo() const { return shape_; }
    QLabel* ActualValueLbl(int i) const { return actualValues_.at(static_cast<std::size_t>(i)); }
    QListWidget* ErrorList() const { return errors_; }
    QListWidget* WarningList() const { return warnings_; }
    QPushButton* ErrorClearBtn() const { return clearErrors_; }
    QPushButton* AutoPhaseBtn(int i) const { return autoPhaseButtons_.at(static_cast<std::size_t>(i)); }
    QLabel* AutoPhaseLbl(int i) const { return autoPhaseLabels_.at(static_cast<std::size_t>(i)); }
    axes::ProfilePage* profilePage() const { return profilePage_; }
    // The key of the picture the actual-value page carries; empty for none.
    QString actualValuesPicture() const;

public slots:
    void Form_Activate();
    void AxisCbo_Click();
    void ParamTxt_Change(int index);
    void ParamTxt_LostFocus(int index);
    void ParamBtn_Click(int index);
    void SendChk_Click(int index);
    void MControlTxt_Change(int index);
    void MControlTxt_LostFocus(int index);
    void ShapeCbo_Click();
    void ErrorClearBtn_Click();
    void AutoPhaseBtn_Click(int index);

protected:
    void loading() override;
    void activated() override { Form_Activate(); }
    void deactivated() override;
    void unloading() override { HasFocus = false; }
    bool closingQuestion() override;
    // The grid's cell editor uses Escape itself.
    bool keepsEscape(const QWidget* control) const override;

private:
    QWidget* buildProfilePage();
    QWidget* buildParameterPage();
    QWidget* buildMotionControlPage();
    QWidget* buildActualValuesPage();
    QWidget* buildAutoPhasingPage();
    shell::AxisData& workspaceAxis() const;
    shell::AxisData& deviceAxis() const;
    bool moduleHasAxes() const;
    // The display routines: the stored value into the field, which runs its
    // change; a value the change limited is shown as stored.
    void showSetField(int index);
    void showMotionField(int index);
    // The error and warning lists and the page picture from the shown axis's words.
    void listStatusWords();
    void setActualValuesPicture(const QString& key);
    // The auto-phasing page and the other pages from the process's view.
    void showAutoPhasing();
    // The auto-phasing page is usable with a module of a known type or while a measurement runs.
    void enableAutoPhasingPage();
    void offsetTaken(int axis);

    QComboBox* axisList_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    std::array<QLineEdit*, SetFieldCount> setFields_{};
    std::array<QPushButton*, 2> typeButtons_{};
    std::array<QCheckBox*, 2> sendBoxes_{};
    std::array<QLabel*, 2> rampUnits_{};
    std::array<QLineEdit*, MotionFieldCount> motionFields_{};
    QComboBox* shape_ = nullptr;
    std::array<QLabel*, ActualValueCount> actualValues_{};
    QListWidget* errors_ = nullptr;
    QListWidget* warnings_ = nullptr;
    QPushButton* clearErrors_ = nullptr;
    std::array<QPushButton*, 2> autoPhaseButtons_{};
    std::array<QLabel*, AutoPhaseLabelCount> autoPhaseLabels_{};
    axes::ProfilePage* profilePage_ = nullptr;

    monitor::ActualData& actual_;
    shell::ModelData& model_;
    shell::SharedState& shared_;
    AutoPhasing autoPhasing_;
    // The axis the axis list last handled.
    int listedAxis_ = 0;
    // The error and warning words the lists were built for; none until the
    // window has built them since it was opened.
    std::optional<std::array<std::int32_t, 2>> listedWords_;
    // The controls by name, for the compare colours painted on every refresh.
    std::map<QString, QWidget*> namedControls_;
};

} // namespace korvane::axes
