#include "shell/ui/ui_service.h"

#include "shell/ui/qt_ui_service.h"

namespace korvane::shell {

namespace {
UiService* installed = nullptr;
}

UiService& ui()
{
    static QtUiService real;
    return installed ? *installed : real;
}

void setUiService(UiService* service)
{
    installed = service;
}

MsgResult showMessage(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons)
{
    return ui().messageBox({text, title, buttons, icon});
}

} // namespace korvane::shell
