#pragma once
// HWdefineFrm: the modal window "Hardware Definition" over the session that
// uploads the module's file when the window loads and sends it back with Send.

#include "databases/hardware_definition_session.h"

#include <QDialog>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvane::databases {

class HWdefineFrm : public QDialog {
    Q_OBJECT
public:
    // Send moves the node's entry in `nodes`; the session works on `model`
    // with `shared`'s flags.
    HWdefineFrm(comm::NodeList& nodes, shell::ModelData& model, shell::SharedState& shared,
                QWidget* parent = nullptr);

    HardwareDefinitionSession& session() { return session_; }
    HardwareDefinition& definition() { return session_.definition; }

    QComboBox* ModuleCbo() const { return module_; }
    QComboBox* BaudrateCbo() const { return baudrate_; }
    QComboBox* AxesCbo() const { return axes_; }
    QLineEdit* Txt(int box) const { return boxes_.at(static_cast<std::size_t>(box)); }
    QLabel* DriveLbl(int axis) const { return driveLabels_.at(static_cast<std::size_t>(axis)); }
    QLabel* MotorLbl(int axis) const { return motorLabels_.at(static_cast<std::size_t>(axis)); }
    // 0..2 "...", 3..5 "Clr".
    QPushButton* DriveBtn(int index) const { return driveButtons_.at(static_cast<std::size_t>(index)); }
    QPushButton* MotorBtn(int index) const { return motorButtons_.at(static_cast<std::size_t>(index)); }
    QPushButton* SendBtn() const { return send_; }
    QPushButton* ExitBtn() const { return exit_; }

    // The upload; false, after its messages, when the window must not be shown.
    bool Form_Load();

public slots:
    void ShowHardwareDefinition();
    bool CheckHardwareDefinition();
    void ModuleCbo_GotFocus();
    void ModuleCbo_Click();
    void BaudrateCbo_Click();
    void AxesCbo_Click();
    void Txt_GotFocus(int box);
    void Txt_LostFocus(int box);
    void DriveBtn_Click(int index);
    void MotorBtn_Click(int index);
    void SendBtn_Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTypes();

    shell::ModelData& model_;
    shell::SharedState& shared_;
    HardwareDefinitionSession session_;
    QComboBox* module_ = nullptr;
    QComboBox* baudrate_ = nullptr;
    QComboBox* axes_ = nullptr;
    std::array<QLineEdit*, 5> boxes_{};
    std::array<QLabel*, 3> driveLabels_{};
    std::array<QLabel*, 3> motorLabels_{};
    std::array<QPushButton*, 6> driveButtons_{};
    std::array<QPushButton*, 6> motorButtons_{};
    QPushButton* send_ = nullptr;
    QPushButton* exit_ = nullptr;
};

// The axis start-up window's button: loads the window and shows it modally
// unless the upload failed.
void OpenHardwareDefinition(comm::NodeList& nodes, shell::ModelData& model, shell::SharedState& shared,
                            QWidget* parent);

} // namespace korvane::databases
