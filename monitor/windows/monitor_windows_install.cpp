/*
 * Defines the installMonitorWindows() without parameters; its body is empty.
 */
#include "monitor/windows/monitor_windows_install.h"

#include "shell/forms/subsystem_forms.h"

namespace korvane::monitor {

void installMonitorWindows()
{
}

} // namespace korvane::monitor
