#include "comm/windows/nmt_command_window.h"

#include "shell/ui/client_area_placement.h"
#include "comm/nmt_command.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/named_button.h"

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::comm {

OPModeFrm::OPModeFrm(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("OPModeFrm"));
    setWindowTitle(QStringLiteral("NMT"));
    auto* layout = new QVBoxLayout(this);
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const NmtButton& b = NmtButtons()[i];
        QPushButton* button = shell::namedButton(this, QStringLiteral("OPBtn(%1)").arg(i), b.caption, b.toolTip,
                                                 shell::ButtonKind::AutoDefault);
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

void OPModeFrm::showEvent(QShowEvent* event)
{
    if (!active_)
        shell::PlaceInClientArea(*this, 9825, 0);
    active_ = true;
    QWidget::showEvent(event);
}

void OPModeFrm::closeEvent(QCloseEvent* event)
{
    active_ = false;
    QWidget::closeEvent(event);
}

void OPModeFrm::OPBtn_Click(int index)
{
    QueueNmtButton(index, allNodes_->isChecked());
}

bool OPModeFrm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Form_Activate();
    // As a child window of the main window it is activated through its frame.
    if (event->type() == QEvent::ParentChange) {
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
            connect(frame, &QMdiSubWindow::aboutToActivate, this, &OPModeFrm::Form_Activate, Qt::UniqueConnection);
    }
    return QWidget::event(event);
}

void OPModeFrm::Form_Activate()
{
    allNodes_->setChecked(false);
}

void OPModeFrm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace korvane::comm
