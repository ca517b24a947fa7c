#pragma once
// The NMT command specifiers, as the first byte of the NMT frame carries them.

#include <cstdint>

namespace korvane::shell {

enum NmtCommandByte : std::uint8_t {
    NmtStartNode = 0x01,
    NmtStopNode = 0x02,
    NmtEnterPreOperational = 0x80,
    NmtResetNode = 0x81,
    NmtResetCommunication = 0x82,
};

} // namespace korvane::shell
