#pragma once
// Brings the type databases into the program at start: both tables opened
// (created with their protected records on a fresh system) in the user's
// data folder, and the motor and drive file downloads handed to the device
// communication, whose download of all parameters calls them.

#include "shell/core/model_data.h"
#include "shell/core/shared_state.h"

namespace korvane::databases {

// The downloads work for `model`'s module, connected as `shared` says.
void installTypeDatabases(const shell::ModelData& model, const shell::SharedState& shared);

} // namespace korvane::databases
