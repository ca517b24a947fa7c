#pragma once
// Brings monitoring into the program: the device poll, the display refresh
// and the monitoring windows of this folder in place of the main window's
// stand-ins; the poll takes emergency messages into `emergencies`. Called once
// at program start.

#include "comm/error_history.h"

namespace korvane::monitor {

void installMonitor(comm::ErrorHistory& emergencies);
// The windows alone, for a caller that brings its own poll and refresh.
void installMonitorWindows();

} // namespace korvane::monitor
