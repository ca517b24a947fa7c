#pragma once
// comm's plain parts that the shell reaches: the state in use, its keys in
// the settings and the workspace file, and the communication setup's rate and
// port behind the shell's service interface.

#include "comm/comm_state.h"

namespace korvane::comm {

// `state` becomes the one in use and the one these parts serve; comm works on
// the shell's `model` and `shared` flags through it.
void installCommParts(CommState& state, shell::ModelData& model, shell::SharedState& shared);

} // namespace korvane::comm
