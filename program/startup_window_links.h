#pragma once
// What the start-up window reaches of the other windows, handed to it by the
// composition root: whether an axis's tuning window is open, the axis window
// on an axis's actual values, and the hardware definition.

#include "startup_tuning/windows/startup_window.h"

namespace korvane::comm {
class NodeList;
}

namespace korvane::program {

// Over the main window while it exists; the hardware definition over the node list.
startup_tuning::StartupWindowLinks startupWindowLinks(comm::NodeList& nodes, shell::ModelData& model,
                                                      shell::SharedState& shared);

} // namespace korvane::program
