#pragma once
// Makes the main window open the monitoring windows of this folder in place
// of its stand-ins. Called once at program start.

namespace korvane::monitor {

void installMonitorWindows();

} // namespace korvane::monitor
