#pragma once
// Makes the main window open the parameter windows of this folder in place
// of its stand-ins. Called once at program start.

#include "comm/error_history.h"
#include "comm/node_list.h"
#include "monitor/device_actual.h"

namespace korvane::parameters {

// The module and digital I/O windows show and write the device's actual
// values in `actual`, which monitoring keeps; the communication window lists
// and searches the nodes of `nodes` and shows the error histories of `histories`.
void installParameterWindows(monitor::ActualData& actual, comm::NodeList& nodes, comm::ErrorHistories& histories);

} // namespace korvane::parameters
