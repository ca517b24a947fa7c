#pragma once
// The one monotonic clock that every wait in the system reads.
//
// Never the time of day: a wait measured in seconds since midnight stalls at
// midnight. Tests switch the process to a virtual clock that only moves when
// they advance it (or, with auto-advance, jumps straight to whatever time a
// sleeper waits for), so long time-outs cost no wall time.

#include <chrono>
#include <cstdint>

namespace korvane::platform {

using Nanoseconds = std::chrono::nanoseconds;

// Time since an arbitrary origin fixed at process start (real) or at
// useVirtualClock (virtual).
Nanoseconds clockNow();
double clockSeconds();

// Block the calling thread until the clock reaches `deadline`. Under a virtual
// clock without auto-advance this waits for another thread to advance it.
void sleepUntil(Nanoseconds deadline);
void sleepFor(Nanoseconds duration);

// Test control. The switch affects the whole process.
void useVirtualClock(Nanoseconds start = Nanoseconds{0}, bool autoAdvance = false);
void useRealClock();
bool isVirtualClock();
// Moves the virtual clock forward and wakes the sleepers whose time has come.
void advanceVirtualClock(Nanoseconds by);
// With auto-advance, a sleeper moves the virtual clock to its own deadline.
void setVirtualAutoAdvance(bool on);

} // namespace korvane::platform
