#pragma once
// Makes the main window open the axis window of this folder in place of its
// stand-in, and gives the shell the profile page's refill and the profile
// save window. Called once at program start.

#include "monitor/device_actual.h"

namespace korvane::axes {

// The window shows the actual values the device poll fills.
void installAxisWindows(monitor::ActualData& actual);

} // namespace korvane::axes
