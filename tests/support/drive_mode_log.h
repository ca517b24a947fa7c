#pragma once
// The process-data commands to one axis read off the wire, each with the
// velocity or torque command (VelocityTorqueMode, 0x2010 + 0x10 × axis sub
// 0x15) its drive had when the command went out: the value of the last write
// of that object the module confirmed before it.

#include "support/simulated_chain.h"

#include <cstdint>
#include <vector>

namespace korvane::test {

struct DrivenCommand {
    int control = 0;          // byte 0: the enable in bit 7
    int value = 0;            // bytes 2-3, signed
    std::int32_t driveMode = 0;
};

inline std::vector<DrivenCommand> commandsWithDriveMode(const std::vector<WireEntry>& wire, int axis,
                                                        std::int32_t modeBefore, int node = 1)
{
    const int index = 0x2010 + 0x10 * axis;
    const auto isModeObject = [&](const sim::CanFrame& f) {
        return (f.data[1] | f.data[2] << 8) == index && f.data[3] == 0x15;
    };
    std::int32_t mode = modeBefore;
    int requested = -1;   // the value of a write not yet answered
    std::vector<DrivenCommand> commands;
    for (const WireEntry& e : wire) {
        const sim::CanFrame& f = e.frame;
        if (f.remote)
            continue;
        if (e.fromAdapter && f.id == 0x600u + unsigned(node) && (f.data[0] & 0xE0) == 0x20 && isModeObject(f))
            requested = f.data[4];
        else if (!e.fromAdapter && f.id == 0x580u + unsigned(node) && isModeObject(f)) {
            if (f.data[0] == 0x60 && requested >= 0)
                mode = requested;
            requested = -1;
        } else if (e.fromAdapter && f.id == 0x200u + 0x100u * unsigned(axis) + unsigned(node))
            commands.push_back({f.data[0], std::int16_t(f.data[2] | f.data[3] << 8), mode});
    }
    return commands;
}

} // namespace korvane::test
