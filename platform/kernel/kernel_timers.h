#pragma once
// One-shot kernel timers on the platform clock, behind the NT timer and DPC
// and the 9x global time-out.
//
// A timer's routine runs on the kernel's timer thread with the interrupt lock
// held. The lock is taken before a due timer is claimed, so a disarm made with
// interrupts disabled never waits for a routine, and a routine never runs for
// a timer that was disarmed before it got the lock. Under a virtual clock a
// timer fires once the clock has been advanced past its deadline.

#include "platform/user/clock.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace korvane::kernel {

using TimerKey = std::uint64_t;

// A new key, never 0 and never handed out again.
TimerKey newTimerKey();
// Arms `key` to run `routine` once the clock reaches `deadline`, replacing
// what it was armed with; true when it was armed already.
bool armTimer(TimerKey key, platform::Nanoseconds deadline, std::function<void()> routine);
// True when it was armed. After it returns the timer's routine is not running
// (unless this is the routine itself disarming it) and does not run until
// the timer is armed again.
bool disarmTimer(TimerKey key);
// Returns once no timer is due and no routine is running (for tests that step
// a virtual clock); false after `limit` of real time.
bool waitTimersIdle(std::chrono::milliseconds limit = std::chrono::seconds(5));

} // namespace korvane::kernel
