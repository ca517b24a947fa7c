#pragma once
// A wait for a deadline on the real platform clock that the simulation keeps
// to within a few microseconds: the host's timers wake a sleeper tens to
// hundreds of microseconds late, as long as a whole frame at 1 Mbit/s. The
// waiter sleeps until shortly before the deadline and spins the rest with its
// lock released, so only a thread with a deadline close ahead ever spins.

#include "platform/user/clock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace korvane::sim {

inline constexpr platform::Nanoseconds kSpinStretch = std::chrono::microseconds(100);

// Waits until `deadline` or until `interrupted()` (checked under the lock)
// holds; true when the deadline came. Not for a virtual clock.
template <typename Interrupted>
bool waitForDeadline(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                     platform::Nanoseconds deadline, Interrupted interrupted)
{
    while (!interrupted()) {
        const platform::Nanoseconds left = deadline - platform::clockNow();
        if (left <= platform::Nanoseconds{0})
            return true;
        if (left > kSpinStretch) {
            changed.wait_for(lock, left - kSpinStretch);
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

} // namespace korvane::sim
