#include "monitor/windows/monitor_install.h"

#include "monitor/device_poll.h"
#include "monitor/display_refresh.h"
#include "monitor/module_identity.h"
#include "monitor/monitor_file_section.h"
#include "monitor/windows/emergency_decoder_window.h"
#include "monitor/windows/error_window.h"
#include "monitor/windows/user_value_window.h"
#include "shell/forms/subsystem_forms.h"

#include <memory>
#include <optional>

namespace korvane::monitor {

void installMonitorWindows()
{
    shell::installFormFactory(shell::FormId::ErrorFrm, [] { return std::make_unique<ErrorFrm>(); });
    shell::installFormFactory(shell::FormId::CANErrorFrm, [] { return std::make_unique<CANErrorFrm>(); });
    shell::installFormFactory(shell::FormId::UserValueFrm, [] { return std::make_unique<UserValueFrm>(); });
}

void installMonitor(MonitorState& state, comm::ErrorHistory& emergencies)
{
    static std::optional<MonitorFileSection> section;
    section.emplace(state);
    installDevicePoll(state.DeviceActual, emergencies);
    installDisplayRefresh(state.DeviceActual);
    keepModuleIdentity(state.DeviceActual);
    shell::installFileSection(&*section);
    installMonitorWindows();
}

} // namespace korvane::monitor
