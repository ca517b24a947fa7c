#pragma once
// Brings monitoring into the program: the device poll, the display refresh
// and the monitoring windows of this folder in place of the main window's
// stand-ins; the poll takes emergency messages into `emergencies`. Called once
// at program start.

#include "comm/error_history.h"
#include "monitor/monitor_state.h"

namespace korvane::monitor {

// With the state monitoring keeps for the program's run: the poll fills its
// actual values, the upload its module identity, and its keys go into the
// workspace file from then on.
void installMonitor(MonitorState& state, comm::ErrorHistory& emergencies);
// The windows alone, for a caller that brings its own poll and refresh.
void installMonitorWindows();

} // namespace korvane::monitor
