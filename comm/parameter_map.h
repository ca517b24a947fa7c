#pragma once
// The parameter table of the shell's model, by the names the device
// communication uses: it drives the upload, the download and both copies.

#include "shell/core/parameter_map.h"

namespace korvane::comm {

using shell::Width;
using enum shell::RowUse;
using shell::RowUse;
using shell::Gate;
using shell::ParameterRow;
using shell::CommunicationRows;
using shell::ModuleRows;
using shell::AxisRows;
using shell::GateOpen;
using shell::GateClears;
using shell::CopyDeviceToWorkspace;
using shell::CopyWorkspaceToDevice;
using shell::ClearField;

} // namespace korvane::comm
