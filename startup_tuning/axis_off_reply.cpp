#include "startup_tuning/axis_off_reply.h"

#include "comm/can_messages.h"
#include "comm/comm_host.h"

#include <array>

namespace korvane::startup_tuning {

namespace {
// Byte 0 of a reply: the mode in bits 0 to 2 (0 to 2 from an axis), axis on in bit 7.
constexpr std::uint8_t ModeBits = 0x07;
constexpr std::uint8_t HighestMode = 2;
constexpr std::uint8_t AxisOnBit = 0x80;
constexpr double LookEverySeconds = 0.005;
} // namespace

bool awaitAxisOffReply(std::int16_t replyObject, double seconds)
{
    comm::CommHost& host = comm::host();
    const double deadline = host.now() + seconds;
    for (;;) {
        std::array<std::uint8_t, 8> reply{};
        // A reply still held from before the disabling command shows the axis on and is passed over.
        if (comm::ReadCanObject(replyObject, reply.data()) > 0 && (reply[0] & ModeBits) <= HighestMode
            && (reply[0] & AxisOnBit) == 0)
            return true;
        if (host.now() >= deadline)
            return false;
        host.pause(LookEverySeconds);
    }
}

} // namespace korvane::startup_tuning
