#include "platform/kernel/kernel_timers.h"

#include "platform/kernel/interrupt_lock.h"
#include "platform/user/process_threads.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace korvane::kernel {
namespace {

using platform::Nanoseconds;

// A virtual clock moves without telling anyone: while a timer is armed on it
// the timer thread looks at it this often (in real time). On the real clock
// it looks at least this often too, so that a switch of clocks is seen.
constexpr auto kVirtualClockLook = std::chrono::milliseconds(1);
constexpr auto kRealClockLook = std::chrono::milliseconds(50);

struct Armed {
    Nanoseconds deadline;
    std::function<void()> routine;
};

struct Timers {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<TimerKey, Armed> armed;
    TimerKey nextKey = 1;
    bool running = false;
    bool stopping = false;
    std::thread thread;

    ~Timers()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
    }

    std::optional<Nanoseconds> earliest() const
    {
        std::optional<Nanoseconds> first;
        for (const auto& [key, timer] : armed)
            if (!first || timer.deadline < *first)
                first = timer.deadline;
        return first;
    }

    bool anyDue() const
    {
        const auto first = earliest();
        return first && *first <= platform::clockNow();
    }

    // With `mutex` held: until something is due or the kernel stops.
    void waitForDue(std::unique_lock<std::mutex>& lock)
    {
        while (!stopping) {
            const auto first = earliest();
            if (!first) {
                changed.wait(lock);
                continue;
            }
            const Nanoseconds left = *first - platform::clockNow();
            if (left <= Nanoseconds{0})
                return;
            if (platform::isVirtualClock())
                changed.wait_for(lock, kVirtualClockLook);
            else
                changed.wait_for(lock, std::min<Nanoseconds>(left, kRealClockLook));
        }
    }

    void run()
    {
        platform::nameThisThread("ktimer");
        std::unique_lock lock(mutex);
        for (;;) {
            waitForDue(lock);
            if (stopping)
                return;
            lock.unlock();
            {
                // Claimed only with the interrupt lock held: see the header.
                InterruptContext interrupt;
                std::vector<Armed> due;
                lock.lock();
                const Nanoseconds now = platform::clockNow();
                for (auto it = armed.begin(); it != armed.end();) {
                    if (it->second.deadline <= now) {
                        due.push_back(std::move(it->second));
                        it = armed.erase(it);
                    } else {
                        ++it;
                    }
                }
                running = !due.empty();
                lock.unlock();
                for (const Armed& timer : due)
                    timer.routine();
                lock.lock();
                running = false;
            }
            changed.notify_all();
        }
    }
};

Timers& timers()
{
    static Timers t;
    return t;
}

} // namespace

TimerKey newTimerKey()
{
    auto& t = timers();
    std::lock_guard lock(t.mutex);
    return t.nextKey++;
}

bool armTimer(TimerKey key, Nanoseconds deadline, std::function<void()> routine)
{
    auto& t = timers();
    bool wasArmed = false;
    {
        std::lock_guard lock(t.mutex);
        if (t.stopping || !routine)
            return false;
        wasArmed = t.armed.count(key) != 0;
        t.armed[key] = Armed{deadline, std::move(routine)};
        if (!t.thread.joinable())
            t.thread = std::thread([&t] { t.run(); });
    }
    t.changed.notify_all();
    return wasArmed;
}

bool disarmTimer(TimerKey key)
{
    auto& t = timers();
    std::unique_lock lock(t.mutex);
    const bool wasArmed = t.armed.erase(key) != 0;
    // A routine disarming its own timer does not wait for itself; a caller
    // with interrupts disabled never finds a routine running.
    if (std::this_thread::get_id() != t.thread.get_id())
        t.changed.wait(lock, [&] { return !t.running; });
    return wasArmed;
}

bool waitTimersIdle(std::chrono::milliseconds limit)
{
    auto& t = timers();
    std::unique_lock lock(t.mutex);
    // The timer thread may be between two looks at a virtual clock: wake it.
    t.changed.notify_all();
    return t.changed.wait_for(lock, limit, [&] { return t.stopping || (!t.running && !t.anyDue()); });
}

} // namespace korvane::kernel
