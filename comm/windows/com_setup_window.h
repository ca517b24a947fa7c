#pragma once
// ComFrm: the "Communication Setup" window, the CAN bit rate and the
// adapter's parallel port, and the way to the node-ID and bit-rate change.

#include "shell/forms/subsystem_forms.h"
#include "shell/ui/child_window.h"

class QPushButton;

namespace korvane::shell {
class ChoiceComboBox;
}

namespace korvane::comm {

class ComFrm : public shell::ChildWindow, public shell::ComSetupForm {
    Q_OBJECT
public:
    explicit ComFrm(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    bool Active() const override { return loaded(); }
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
    void loading() override;

private:
    shell::ChoiceComboBox* baudrate_ = nullptr;
    shell::ChoiceComboBox* port_ = nullptr;
    QPushButton* changeParam_ = nullptr;
};

} // namespace korvane::comm
