#pragma once
// OPModeFrm: the "NMT" window, five buttons that queue an NMT command for the
// connected node or, with the check box, for every node.

#include "shell/forms/subsystem_forms.h"
#include "shell/ui/child_window.h"

#include <array>

class QCheckBox;
class QPushButton;

namespace korvane::comm {

class OPModeFrm : public shell::ChildWindow, public shell::SubsystemForm {
    Q_OBJECT
public:
    explicit OPModeFrm(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    bool Active() const override { return loaded(); }
    void Refresh_Form() override {}

    QPushButton* OPBtn(int i) const { return buttons_.at(static_cast<std::size_t>(i)); }
    QCheckBox* AllNodeChk() const { return allNodes_; }

public slots:
    void OPBtn_Click(int index);
    // The window became the active one: the check box is cleared.
    void Form_Activate();

protected:
    void loading() override;
    void activated() override { Form_Activate(); }

private:
    std::array<QPushButton*, 5> buttons_{};
    QCheckBox* allNodes_ = nullptr;
};

} // namespace korvane::comm
