/*
 * Keeps one unowned pointer to the main window's services. The shorthands test it at each call, so
 * they work before installation and after removal.
 */
#include "shell/ui/window_services.h"

namespace korvane::shell {

namespace {

WindowServices* installed = nullptr;

} // namespace

void installWindowServices(WindowServices* services)
{
    installed = services;
}

WindowServices* windowServices()
{
    return installed;
}

void SetStatusText(const QString& text)
{
    if (installed)
        installed->SetStatusText(text);
}

void ShowBaudrate()
{
    if (installed)
        installed->ShowBaudrate();
}

} // namespace korvane::shell
