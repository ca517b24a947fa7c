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

void ProgramCommHost::errorListSeen()
{
    if (MainFrm* window = MainFrm::existing())
        window->panel(QStringLiteral("Errors"))->setPicture(QStringLiteral("GreenPoint"));
}

void ProgramCommHost::showError(const SdoErrorEntry& /*entry*/)
{
    MainFrm* window = MainFrm::existing();
    if (!window)
        return;
    // An open error window takes the new rows; opening it lists the whole ring.
    auto* errors = dynamic_cast<ErrorListForm*>(window->form(FormId::ErrorFrm));
    if (errors && errors->Active())
        errors->AddErrorToErrGrd();
    else
        window->ShowForm(FormId::ErrorFrm);
}

} // namespace korvane::shell
