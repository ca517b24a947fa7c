/*
 * Provides one process-wide time source that is either the steady clock or a virtual time moved by
 * calls. Readers use atomics alone, while changes and virtual sleepers meet at one mutex and
 * condition variable: a change stores its values under the lock and then wakes the sleepers to
 * check their deadlines again.
 */
#include "clock.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace korvane::platform {
namespace {

// Every thread of the chain reads the clock on its hot paths, so reading it
// takes no lock; the mutex only orders the sleepers against the changes.
struct ClockState {
    std::mutex mutex;
    std::condition_variable advanced;
    std::atomic<bool> isVirtual{false};
    // Not atomic, so it is read and written only with the mutex held.
    bool autoAdvance = false;
    std::atomic<Nanoseconds> virtualNow{Nanoseconds{0}};
    // Real time counts from the first use of this state, not from the epoch of the steady clock.
    const std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
};

ClockState& state()
{
    static ClockState s;
    return s;
}

Nanoseconds realNow(const ClockState& s)
{
    return std::chrono::duration_cast<Nanoseconds>(std::chrono::steady_clock::now() - s.origin);
}

} // namespace

Nanoseconds clockNow()
{
    const auto& s = state();
    return s.isVirtual ? s.virtualNow.load() : realNow(s);
}

double clockSeconds()
{
    return std::chrono::duration<double>(clockNow()).count();
}

void sleepUntil(Nanoseconds deadline)
{
    auto& s = state();
    std::unique_lock lock(s.mutex);
    if (!s.isVirtual) {
        const auto wakeAt = s.origin + deadline;
        // The lock is released first, as a real sleep would otherwise block everyone who changes
        // the clock.
        lock.unlock();
        std::this_thread::sleep_until(wakeAt);
        return;
    }
    if (s.autoAdvance) {
        // The sleep itself moves time: at 5 ms, a deadline of 8 ms sets the clock to 8 ms and
        // returns. A deadline already past leaves it alone, so time does not run backwards.
        if (deadline > s.virtualNow.load()) {
            s.virtualNow = deadline;
            s.advanced.notify_all();
        }
        return;
    }
    // Leaving virtual mode also releases the sleepers.
    s.advanced.wait(lock, [&] { return !s.isVirtual || s.virtualNow.load() >= deadline; });
}

void sleepFor(Nanoseconds duration)
{
    sleepUntil(clockNow() + duration);
}

void useVirtualClock(Nanoseconds start, bool autoAdvance)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.isVirtual = true;
    s.autoAdvance = autoAdvance;
    s.virtualNow = start;
    s.advanced.notify_all();
}

void useRealClock()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.isVirtual = false;
    s.advanced.notify_all();
}

bool isVirtualClock()
{
    return state().isVirtual;
}

void advanceVirtualClock(Nanoseconds by)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.isVirtual || by.count() <= 0)
        return;
    // The load and the store are two steps; the mutex keeps another change from falling between
    // them and being lost.
    s.virtualNow = s.virtualNow.load() + by;
    s.advanced.notify_all();
}

void setVirtualAutoAdvance(bool on)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.autoAdvance = on;
    s.advanced.notify_all();
}

} // namespace korvane::platform
