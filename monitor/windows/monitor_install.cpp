/*
 * Connects monitoring to the shell by installing the factories of its windows, the device poll,
 * the display refresh, the module identity and the workspace file section.
 */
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

void installMonitorWindows(shell::ModelData& model, shell::SharedState& shared, const comm::SdoErrorRing& errors)
{
    // The factories keep references, so `errors` and `shared` must outlive them.
    shell::installFormFactory(shell::FormId::ErrorFrm,
                              [&errors, &shared] { return std::make_unique<ErrorFrm>(errors, shared.Settings); });
    shell::installFormFactory(shell::FormId::CANErrorFrm, [] { return std::make_unique<CANErrorFrm>(); });
    shell::installFormFactory(shell::FormId::UserValueFrm,
                              [&model, &shared] { return std::make_unique<UserValueFrm>(model, shared); });
}

void installMonitor(MonitorState& state, comm::ErrorHistory& emergencies, shell::ModelData& model,
                    shell::SharedState& shared, comm::CommState& comm)
{
    // Static because installFileSection() is handed a pointer to it, which has to stay valid after
    // this function returns. A second call destroys the old section and builds the new one in the
    // same storage.
    static std::optional<MonitorFileSection> section;
    section.emplace(state);
    installDevicePoll(state.DeviceActual, emergencies, model, shared, comm.NmtQueue, state.Cycles);
    installDisplayRefresh(state.DeviceActual, model, shared);
    keepModuleIdentity(state.DeviceActual);
    shell::installFileSection(&*section);
    installMonitorWindows(model, shared, comm.SdoErrors);
}

} // namespace korvane::monitor
