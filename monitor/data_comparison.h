#pragma once
// Whether the workspace differs from the device image in a field the user
// edits and a download sends: the answer behind the status panel
// "DataStatus". Entry counts, COB-IDs and the device's identity take no part.

#include "shell/core/model_data.h"

namespace korvane::monitor {

// True while online and at least one compared field differs. Axes are
// compared up to the workspace's axes number (at most the four records),
// optional axis fields only where the device reports their sub-index.
bool WorkspaceDiffersFromDevice(const shell::ModelData& data, bool online);

} // namespace korvane::monitor
