#pragma once
// Makes the main window open the axis window of this folder in place of its
// stand-in, and gives the shell the profile page's refill and the profile
// save window. Called once at program start.

#include "monitor/device_actual.h"
#include "shell/core/model_data.h"
#include "shell/core/shared_state.h"

namespace korvane::axes {

// The window shows the actual values the device poll fills; the windows edit
// the shell's `model` with its `shared` flags.
void installAxisWindows(monitor::ActualData& actual, shell::ModelData& model, shell::SharedState& shared);

} // namespace korvane::axes
