#pragma once
// Brings monitoring into the program: the device poll, the display refresh
// and the monitoring windows of this folder in place of the main window's
// stand-ins; the poll takes emergency messages into `emergencies`. Monitoring
// works on the shell's `model` and `shared` flags and on comm's NMT queue and
// SDO error list, all handed here. Called once at program start.

#include "comm/comm_state.h"
#include "comm/error_history.h"
#include "monitor/monitor_state.h"
#include "shell/core/model_data.h"
#include "shell/core/shared_state.h"

namespace korvane::monitor {

// With the state monitoring keeps for the program's run: the poll fills its
// actual values, the upload its module identity, and its keys go into the
// workspace file from then on.
void installMonitor(MonitorState& state, comm::ErrorHistory& emergencies, shell::ModelData& model,
                    shell::SharedState& shared, comm::CommState& comm);
// The windows alone, for a caller that brings its own poll and refresh.
void installMonitorWindows(shell::ModelData& model, shell::SharedState& shared, const comm::SdoErrorRing& errors);

} // namespace korvane::monitor
