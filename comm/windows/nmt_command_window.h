#pragma once
// OPModeFrm: the "NMT" window, five buttons that queue an NMT command for the
// connected node or, with the check box, for every node.

#include "shell/forms/subsystem_forms.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QPushButton;

namespace korvane::comm {

class OPModeFrm : public QWidget, public shell::SubsystemForm {
    Q_OBJECT
public:
    explicit OPModeFrm(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    bool Active() const override { return active_; }
    void Refresh_Form() override {}

    QPushButton* OPBtn(int i) const { return buttons_.at(static_cast<std::size_t>(i)); }
    QCheckBox* AllNodeChk() const { return allNodes_; }

public slots:
    void OPBtn_Click(int index);
    // The window became the active one: the check box is cleared.
    void Form_Activate();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::array<QPushButton*, 5> buttons_{};
    QCheckBox* allNodes_ = nullptr;
    bool active_ = false;
};

} // namespace korvane::comm
