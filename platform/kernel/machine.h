#pragma once
// The machine the kernel runs on: its parallel ports as the firmware and the
// hardware description know them.
//
// Taken from the hardware description (platform/ports) unless a test sets the
// ports by hand. Port I/O itself is routed by platform/ports; this only says
// which ports exist, at which LPT position, and which interrupt line each
// raises. A port whose backend is "none" exists, with nothing behind it.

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
// Back to the hardware description.
void useDescribedParallelPorts();

} // namespace korvane::kernel
