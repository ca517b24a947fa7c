#include "monitor/windows/monitor_windows_install.h"

#include "monitor/windows/user_value_window.h"
#include "shell/forms/subsystem_forms.h"

#include <memory>

namespace korvane::monitor {

void installMonitorWindows()
{
    shell::installFormFactory(shell::FormId::UserValueFrm, [] { return std::make_unique<UserValueFrm>(); });
}

} // namespace korvane::monitor
