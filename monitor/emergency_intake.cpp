#include "monitor/emergency_intake.h"

#include "comm/can_messages.h"
#include "shell/core/program_state.h"

#include <cstdint>

namespace korvane::monitor {

bool ReadEmergencyMessages()
{
    std::uint8_t frame[8]{};
    if (comm::ReadCanObject(comm::ObjEmergency, frame) <= 0)
        return false;

    shell::ModelData& m = shell::model();
    shell::ErrorHistoryHeader& h = m.ErrorHistoryHeaders[EmergencyHistory];
    shell::ErrorHistoryEntry& e = m.ErrorHistoryEntries[EmergencyHistory][static_cast<std::size_t>(h.WriteIndex)];
    e.ErrorCode = frame[0] + 256 * frame[1];
    e.ErrorRegister = frame[2];
    for (int k = 0; k < 5; ++k)
        e.Data[static_cast<std::size_t>(k)] = frame[3 + k];

    h.WriteIndex = (h.WriteIndex + 1) % EmergencyRingSlots;
    if (h.FirstIndex == h.WriteIndex)
        h.FirstIndex = (h.FirstIndex + 1) % EmergencyRingSlots;
    if (h.Count < EmergencyRingSlots)
        ++h.Count;
    h.Changed = true;
    return true;
}

} // namespace korvane::monitor
