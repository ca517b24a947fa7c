#include "program/program_comm_host.h"

#include "shell/startup/termination_signals.h"
#include "shell/ui/after_modal_windows.h"
#include "shell/ui/ui_service.h"
#include "shell/windows/main_window.h"
#include "shell/windows/status_panel.h"

#include <QApplication>

namespace korvane::program {

// A cycle that falls due while a poll read waits for its answer runs then,
// not after the read.
void ProgramCommHost::pause(double seconds)
{
    if (!cycles_)
        return CommHost::pause(seconds);
    const double end = now() + seconds;
    cycles_->runDueWhileWaiting(now());
    if (const double left = end - now(); left > 0)
        CommHost::pause(left);
}

bool ProgramCommHost::ending()
{
    return shell::TerminationSignals::pending() != 0;
}

void ProgramCommHost::setBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void ProgramCommHost::information(const QString& text, const QString& title)
{
    shell::showMessage(text, title, shell::MsgIcon::Information);
}

void ProgramCommHost::errorListFlagged()
{
    // A failure during start or shutdown has no window to show it in; the
    // ring keeps it.
    if (shell::MainFrm* window = shell::MainFrm::existing())
        window->panel(QStringLiteral("Errors"))->setPicture(QStringLiteral("RedPoint"));
}

void ProgramCommHost::errorListSeen()
{
    if (shell::MainFrm* window = shell::MainFrm::existing())
        window->panel(QStringLiteral("Errors"))->setPicture(QStringLiteral("GreenPoint"));
}

void ProgramCommHost::showError(const comm::SdoErrorEntry& /*entry*/)
{
    shell::MainFrm* window = shell::MainFrm::existing();
    if (!window || *errorWindowWaits_)
        return;
    // An open error window takes the new rows; opening it lists the whole ring.
    auto* errors = dynamic_cast<shell::ErrorListForm*>(window->form(shell::FormId::ErrorFrm));
    if (errors && errors->Active()) {
        errors->AddErrorToErrGrd();
        return;
    }
    if (errors && !errors->OpensForNewestError())
        return;
    // Over a modal window (a project transfer) it could not be closed and
    // would cover that window's marks: it opens once the modal window closes.
    *errorWindowWaits_ = true;
    shell::afterModalWindows([waits = errorWindowWaits_] {
        *waits = false;
        if (shell::MainFrm* main = shell::MainFrm::existing())
            main->ShowForm(shell::FormId::ErrorFrm);
    });
}

} // namespace korvane::program
