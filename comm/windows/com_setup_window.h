#pragma once
// ComFrm: the "Communication Setup" window, the CAN bit rate and the
// adapter's parallel port, and the way to the node-ID and bit-rate change.

#include "shell/forms/subsystem_forms.h"

#include <QWidget>

class QPushButton;

namespace korvane::shell {
class ChoiceComboBox;
}

namespace korvane::comm {

class ComFrm : public QWidget, public shell::ComSetupForm {
    Q_OBJECT
public:
    explicit ComFrm(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    bool Active() const override { return active_; }
    void Refresh_Form() override { Form_Load(); }
    void SetChangeParamEnabled(bool enabled) override;

    shell::ChoiceComboBox* CANBaudrateCbo() const { return baudrate_; }
    shell::ChoiceComboBox* CANPortCbo() const { return port_; }
    QPushButton* ChangeParamBtn() const { return changeParam_; }

public slots:
    void Form_Load();
    void CANBaudrateCbo_Click(int index);
    void CANPortCbo_Click(int index);
    void ChangeParamBtn_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    shell::ChoiceComboBox* baudrate_ = nullptr;
    shell::ChoiceComboBox* port_ = nullptr;
    QPushButton* changeParam_ = nullptr;
    bool active_ = false;
};

} // namespace korvane::comm
