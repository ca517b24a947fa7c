#pragma once
// The NMT send: one command frame to the node the program talks to.

#include <cstdint>

namespace korvane::comm {

// The modes of SendNmtCommand.
enum NmtMode : std::int16_t {
    NmtModeStart = 0,
    NmtModeStop = 1,
    NmtModePreOperational = 2,
    NmtModeResetNode = 3,   // then waits 7 s
};
// Other modes send nothing.
void SendNmtCommand(std::int16_t mode);

} // namespace korvane::comm
