#pragma once
// Makes the main window create the windows of this folder in place of their
// stand-ins: the tuning window, one per axis, and the start-up window. Called
// once at program start.

#include "comm/comm_state.h"
#include "monitor/device_actual.h"
#include "monitor/due_cycles.h"
#include "shell/core/model_data.h"
#include "shell/core/shared_state.h"
#include "startup_tuning/windows/startup_window.h"

namespace korvane::startup_tuning {

// The tuning windows, whose timers also run among the cycles the poll runs
// between its reads; they refuse Motor ON on an axis that `shared` has auto-phasing.
void installTuningWindows(monitor::DueCycles& cycles, const shell::SharedState& shared);

// The start-up window over the program's record, the poll's actual values,
// the NMT queue the poll sends from, the cycles the poll runs between its
// reads and what it reaches of the other windows.
void installStartupWindow(shell::ModelData& model, shell::SharedState& shared, const monitor::ActualData& actual,
                          comm::NmtQueue& nmt, monitor::DueCycles& cycles, StartupWindowLinks links);

} // namespace korvane::startup_tuning
