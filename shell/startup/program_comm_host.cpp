#include "shell/startup/program_comm_host.h"

#include "shell/ui/ui_service.h"
#include "shell/windows/main_window.h"
#include "shell/windows/status_panel.h"

#include <QApplication>

namespace korvane::shell {

void ProgramCommHost::setBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void ProgramCommHost::information(const QString& text, const QString& title)
{
    showMessage(text, title, MsgIcon::Information);
}

void ProgramCommHost::errorListFlagged()
{
    // A failure during start or shutdown has no window to show it in; the
    // ring keeps it.
    if (MainFrm* window = MainFrm::existing())
        window->panel(QStringLiteral("Errors"))->setPicture(QStringLiteral("RedPoint"));
}

void ProgramCommHost::showError(const SdoErrorEntry& /*entry*/)
{
    // The error window lists the whole ring when it is shown.
    if (MainFrm* window = MainFrm::existing())
        window->ShowForm(FormId::ErrorFrm);
}

} // namespace korvane::shell
