#pragma once
// comm's keys in the settings and the workspace file and its answers for the
// rate and port, over comm's built-in state made fresh, installed as the
// program installs them (before the recorder's keys).

#include "comm/comm_parts.h"
#include "comm/comm_state.h"
#include "shell/core/program_state.h"

namespace korvane::test {

// After resetProgramState, which removes every section, and
// resetNeighbourServices.
inline comm::CommState& installCommKeys()
{
    comm::commState() = comm::CommState{};
    comm::installCommParts(comm::commState(), shell::model(), shell::shared());
    return comm::commState();
}

} // namespace korvane::test
