#pragma once
// Two simulated adapters on one bus in fast timing: LPT1 at 0x378 (IRQ 7) and
// LPT2 at 0x278 (IRQ 5), for tests that need two stations.

namespace korvane::test {

inline constexpr const char* kTwoSimulatedAdapters = R"([LPT1]
Base=0x378
Irq=7
Backend=sim
[LPT2]
Base=0x278
Irq=5
Backend=sim
[Bus]
Timing=fast
)";

} // namespace korvane::test
