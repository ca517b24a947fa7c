#pragma once
// The machine the kernel runs on: its parallel ports as the firmware and the
// hardware description know them.
//
// Filled from the hardware description; tests may set it directly. Port I/O
// itself is routed by platform/ports; this only says which ports exist, at
// which LPT position, and which interrupt line each raises.

#include <cstdint>
#include <vector>

namespace korvane::kernel {

struct ParallelPort {
    unsigned lptIndex = 0;      // 0 = LPT1 .. 3 = LPT4
    std::uint16_t base = 0;
    unsigned irq = 0;           // 0 = no interrupt line
};

std::vector<ParallelPort> parallelPorts();
void setParallelPorts(std::vector<ParallelPort> ports);

} // namespace korvane::kernel
