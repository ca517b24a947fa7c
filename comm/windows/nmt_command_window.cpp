/*
 * Builds the NMT window from the NmtButtons table and turns a click into a queued command. A
 * button's position in the table is its identity throughout: it names the widget, indexes buttons_
 * and is what QueueNmtButton receives, together with the state of the check box.
 */
#include "comm/windows/nmt_command_window.h"

#include "shell/ui/client_area_placement.h"
#include "comm/nmt_command.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/named_button.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::comm {

OPModeFrm::OPModeFrm(QWidget* parent)
    : ChildWindow(parent)
{
    setObjectName(QStringLiteral("OPModeFrm"));
    setWindowTitle(QStringLiteral("NMT"));
    // A small window of buttons, like the other small child windows.
    setFrame(Frame::FixedDialog);
    auto* layout = new QVBoxLayout(this);
    // The table needs an entry for each slot of buttons_.
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const NmtButton& b = NmtButtons()[i];
        QPushButton* button = shell::namedButton(this, QStringLiteral("OPBtn(%1)").arg(i), b.caption, b.toolTip,
                                                 shell::ButtonKind::AutoDefault);
        // i is captured by value, so each button keeps its own number after the loop has moved on.
        connect(button, &QPushButton::clicked, this, [this, i] { OPBtn_Click(static_cast<int>(i)); });
        layout->addWidget(button);
        buttons_[i] = button;
    }
    allNodes_ = new QCheckBox(QStringLiteral("Set for &all NODES"), this);
    allNodes_->setObjectName(QStringLiteral("AllNodeChk"));
    allNodes_->setToolTip(QStringLiteral("Operational Mode to all Devices"));
    layout->addWidget(allNodes_);
    shell::ArrowKeyNavigator::install(this);
}

void OPModeFrm::loading()
{
    shell::PlaceInClientArea(*this, 9825, 0);
}

void OPModeFrm::OPBtn_Click(int index)
{
    QueueNmtButton(index, allNodes_->isChecked());
}

void OPModeFrm::Form_Activate()
{
    // A tick for all nodes thus never carries over to the next activation.
    allNodes_->setChecked(false);
}

} // namespace korvane::comm
