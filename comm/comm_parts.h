#pragma once
// comm's plain parts that the shell reaches: the state in use, its keys in
// the settings and the workspace file, and the communication setup's rate and
// port behind the shell's service interface.

#include "comm/comm_state.h"

namespace korvane::comm {

// `state` becomes the one in use and the one these parts serve.
void installCommParts(CommState& state);

} // namespace korvane::comm
