#pragma once
// Brings monitoring into the program: the device poll, the display refresh
// and the monitoring windows of this folder in place of the main window's
// stand-ins. Called once at program start.

namespace korvane::monitor {

void installMonitor();
// The windows alone, for a caller that brings its own poll and refresh.
void installMonitorWindows();

} // namespace korvane::monitor
