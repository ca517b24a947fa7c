/*
 * Polls the emergency object once, unpacks the eight-byte frame into a history entry and marks the
 * history as changed.
 */
#include "monitor/emergency_intake.h"

#include "comm/can_messages.h"

#include <cstdint>

namespace korvane::monitor {

bool ReadEmergencyMessages(comm::ErrorHistory& history)
{
    std::uint8_t frame[8]{};
    if (comm::ReadCanObject(comm::ObjEmergency, frame) <= 0)
        return false;

    comm::ErrorHistoryEntry e;
    // Low byte first: 0x30 followed by 0x81 gives 0x8130.
    e.ErrorCode = frame[0] + 256 * frame[1];
    e.ErrorRegister = frame[2];
    for (int k = 0; k < 5; ++k)
        e.Data[static_cast<std::size_t>(k)] = frame[3 + k];
    history.push(e);
    history.setChanged(true);
    return true;
}

} // namespace korvane::monitor
