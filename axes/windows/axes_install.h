#pragma once
// Makes the main window open the axis window of this folder in place of its
// stand-in, and gives the shell the profile page's refill and the profile
// save window. Called once at program start.

#include "monitor/device_actual.h"
#include "shell/core/model_data.h"
#include "shell/core/shared_state.h"

#include <QString>

#include <functional>

namespace korvane::axes {

// The window shows the actual values the device poll fills; the windows edit
// the shell's `model` with its `shared` flags. `windowWithAxisOn` names
// another window that has an axis on (empty when none does): auto-phasing
// is not started under it.
void installAxisWindows(monitor::ActualData& actual, shell::ModelData& model, shell::SharedState& shared,
                        std::function<QString(int axis)> windowWithAxisOn = {});

} // namespace korvane::axes
