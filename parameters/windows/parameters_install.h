#pragma once
// Makes the main window open the parameter windows of this folder in place
// of its stand-ins. Called once at program start.

#include "monitor/device_actual.h"

namespace korvane::parameters {

// The module and digital I/O windows show and write the device's actual
// values in `actual`, which monitoring keeps.
void installParameterWindows(monitor::ActualData& actual);

} // namespace korvane::parameters
