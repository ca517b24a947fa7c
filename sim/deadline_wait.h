#pragma once
// A wait for a deadline on the real platform clock that the simulation keeps
// to within a few microseconds: the host's timers wake a sleeper tens to
// hundreds of microseconds late, as long as a whole frame at 1 Mbit/s. The
// waiter sleeps until shortly before the deadline and spins the rest with its
// lock released, so only a thread with a deadline close ahead ever spins.

#include "platform/user/clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace korvane::sim {

inline constexpr platform::Nanoseconds kSpinStretch = std::chrono::microseconds(100);

// Waits until `deadline` or until `interrupted()` (checked under the lock)
// holds; true when the deadline came. Not for a virtual clock.
template <typename Interrupted>
bool waitForDeadline(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                     platform::Nanoseconds deadline, Interrupted interrupted,
                     platform::Nanoseconds spinStretch = kSpinStretch)
{
    while (!interrupted()) {
        const platform::Nanoseconds left = deadline - platform::clockNow();
        if (left <= platform::Nanoseconds{0})
            return true;
        if (left > spinStretch) {
            changed.wait_for(lock, left - spinStretch);
            continue;
        }
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + left;
        while (std::chrono::steady_clock::now() < until) {
        }
        lock.lock();
    }
    return false;
}

// Under a virtual clock a sleeper only wakes when the clock moves, so a timer
// looks again at least this often (in clock time) for what came in meanwhile.
inline constexpr platform::Nanoseconds kVirtualRecheck = std::chrono::milliseconds(1);

// A timer thread's wait for its next deadline on whichever clock runs: on the
// real clock as waitForDeadline; on a virtual one it sleeps with the lock
// released for at most kVirtualRecheck of clock time and shows in
// `sleepingUntil` how far, so that a settle can see the timer is done with the
// present and a destructor can move the clock to let it go.
template <typename Interrupted>
void waitOnPlatformClock(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                         platform::Nanoseconds deadline, std::optional<platform::Nanoseconds>& sleepingUntil,
                         Interrupted interrupted)
{
    if (!platform::isVirtualClock()) {
        waitForDeadline(changed, lock, deadline, interrupted);
        return;
    }
    const platform::Nanoseconds until = std::min(deadline, platform::clockNow() + kVirtualRecheck);
    sleepingUntil = until;
    changed.notify_all();
    lock.unlock();
    platform::sleepUntil(until);
    lock.lock();
    sleepingUntil.reset();
}

} // namespace korvane::sim
