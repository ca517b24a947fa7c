#include "monitor/windows/monitor_install.h"

#include "monitor/device_poll.h"
#include "monitor/display_refresh.h"
#include "monitor/windows/emergency_decoder_window.h"
#include "monitor/windows/error_window.h"
#include "monitor/windows/user_value_window.h"
#include "shell/forms/subsystem_forms.h"

#include <memory>

namespace korvane::monitor {

void installMonitorWindows()
{
    shell::installFormFactory(shell::FormId::ErrorFrm, [] { return std::make_unique<ErrorFrm>(); });
    shell::installFormFactory(shell::FormId::CANErrorFrm, [] { return std::make_unique<CANErrorFrm>(); });
    shell::installFormFactory(shell::FormId::UserValueFrm, [] { return std::make_unique<UserValueFrm>(); });
}

void installMonitor(comm::ErrorHistory& emergencies)
{
    installDevicePoll(emergencies);
    installDisplayRefresh();
    installMonitorWindows();
}

} // namespace korvane::monitor
