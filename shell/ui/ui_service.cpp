/*
 * Keeps two unowned service pointers; ui() prefers the installed one and falls back to the
 * program's.
 */
#include "shell/ui/ui_service.h"

#include <QtGlobal>

namespace korvane::shell {

namespace {
UiService* program = nullptr;
UiService* installed = nullptr;
}

UiService& ui()
{
    if (installed)
        return *installed;
    // qFatal ends the process, so null is not dereferenced below.
    if (!program)
        qFatal("No UI service is installed");
    return *program;
}

void setProgramUiService(UiService* service)
{
    program = service;
}

void setUiService(UiService* service)
{
    installed = service;
}

MsgResult showMessage(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons)
{
    // The struct takes buttons before icon, unlike the parameters.
    return ui().messageBox({text, title, buttons, icon});
}

} // namespace korvane::shell
