#include "platform/kernel/interrupt_lines.h"

#include "platform/kernel/interrupt_lock.h"
#include "platform/kernel/kernel_timers.h"
#include "platform/kernel/machine.h"
#include "platform/ports/port_io.h"
#include "platform/user/process_threads.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace korvane::kernel {
namespace {

// A routine that leaves the line asserted runs again at once (a flooded bus
// keeps it asserted); only a line that stays asserted this many passes in a
// row gets a short pause, so a stuck line cannot spin the processor.
constexpr int kPassesBeforePause = 1000;
constexpr auto kStuckLinePause = std::chrono::milliseconds(1);
// How long the raising thread waits for a request path to let go of the
// interrupt lock before it leaves the edge to the dispatcher.
constexpr auto kRequestPathHold = std::chrono::microseconds(100);
// Passes the raising thread runs while the line stays asserted before the
// dispatcher takes over (the raising thread may be the bus's own).
constexpr int kPassesOnRaisingThread = 8;

struct Line;

// The line whose routines this thread is running, so that a routine that
// disconnects itself does not wait for its own pass to end.
thread_local const Line* passInProgress = nullptr;

struct PassScope {
    explicit PassScope(const Line* line) : outer(passInProgress) { passInProgress = line; }
    ~PassScope() { passInProgress = outer; }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;
    const Line* outer;
};

struct Line {
    unsigned irq = 0;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<InterruptConnection, std::function<void()>>> routines;
    std::vector<std::shared_ptr<ports::PortBackend>> backends;
    bool edgePending = false;
    bool masked = false;
    bool running = false;
    bool dispatching = false; // from taking an edge until its pass is over
    int raisers = 0;          // threads inside raise(): an edge is theirs until they leave it
    bool stopping = false;
    int watchers = 0; // threads waiting for a pass to end (disconnect, idle wait)
    std::thread dispatcher;

    void raise()
    {
        {
            std::lock_guard lock(mutex);
            edgePending = true;
            ++raisers;
        }
        for (int pass = 1;; ++pass) {
            const bool last = pass == kPassesOnRaisingThread;
            const Pass result = passOnThisThread(last);
            if (result != Pass::Asserted || last)
                break; // what is still pending is the dispatcher's
        }
        leaveRaise();
    }

    // The last thread to leave raise() hands a pending edge to the dispatcher,
    // which waited for it: also an edge another thread raised meanwhile.
    void leaveRaise()
    {
        bool wake = false;
        {
            std::lock_guard lock(mutex);
            wake = --raisers == 0 && edgePending && !masked;
        }
        if (wake)
            changed.notify_all();
    }

    enum class Pass { Left, Done, Asserted };

    // Like a processor taking the interrupt at once, the thread that raised the
    // line runs the routines when nothing else is dispatching and the interrupt
    // lock comes free within a request path's few register accesses (waking
    // the dispatcher would take longer on a busy host), and runs them again
    // while the line stays asserted, as the processor would. Left: the
    // dispatcher must take the edge. After the `last` pass a line still
    // asserted is the dispatcher's.
    Pass passOnThisThread(bool last)
    {
        {
            std::lock_guard lock(mutex);
            if (stopping || masked || dispatching)
                return Pass::Left;
        }
        {
            InterruptContext interrupt(std::try_to_lock, kRequestPathHold);
            std::vector<std::function<void()>> toRun;
            if (!interrupt.owns_lock())
                return Pass::Left;
            {
                std::lock_guard lock(mutex);
                if (stopping || masked || dispatching)
                    return Pass::Left;
                if (!edgePending)
                    return Pass::Done;
                edgePending = false;
                dispatching = true;
                running = true;
                toRun = takeRoutines();
            }
            const PassScope pass(this);
            for (const auto& routine : toRun)
                routine();
        }
        return finishPass(last) ? Pass::Asserted : Pass::Done;
    }

    std::vector<std::function<void()>> takeRoutines() const
    {
        std::vector<std::function<void()>> toRun;
        toRun.reserve(routines.size());
        for (const auto& r : routines)
            toRun.push_back(r.second);
        return toRun;
    }

    // After a pass: a line still asserted is run again, by the dispatcher
    // unless `forDispatcher` is false. True when it is still asserted. Only a
    // pending edge the dispatcher is to take or a watcher is worth a wake-up;
    // an edge raised during the pass on a line no longer asserted is the
    // dispatcher's too, as the raising thread runs again only while asserted.
    bool finishPass(bool forDispatcher = true)
    {
        const bool stillAsserted = asserted();
        bool wake = false;
        {
            std::lock_guard lock(mutex);
            running = false;
            dispatching = false;
            if (stillAsserted)
                edgePending = true;
            wake = ((forDispatcher || !stillAsserted) && edgePending && !masked) || watchers > 0;
        }
        if (wake)
            changed.notify_all();
        return stillAsserted;
    }

    // Waits on `changed` as a watcher, so that the end of a pass wakes it.
    template <typename Predicate>
    bool watch(std::unique_lock<std::mutex>& lock, std::optional<std::chrono::steady_clock::time_point> until,
               Predicate done)
    {
        ++watchers;
        bool reached = true;
        if (until)
            reached = changed.wait_until(lock, *until, done);
        else
            changed.wait(lock, done);
        --watchers;
        return reached;
    }

    bool asserted() const
    {
        for (const auto& b : backends)
            if (b->interruptAsserted())
                return true;
        return false;
    }

    void dispatch()
    {
        int passesAsserted = 0;
        for (;;) {
            {
                // An edge raised during another thread's pass waits for its
                // end: with passes one at a time, `running` and `dispatching`
                // tell of the only pass there is. An edge whose raising thread
                // is still in raise() is that thread's until it leaves it.
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stopping || (edgePending && !masked && !dispatching && raisers == 0); });
                if (stopping)
                    return;
                edgePending = false;
                dispatching = true;
            }
            {
                // The routines are taken only once the interrupt lock is held, so a
                // disconnect made with interrupts disabled never waits for a pass.
                InterruptContext interrupt;
                std::vector<std::function<void()>> toRun;
                {
                    std::lock_guard lock(mutex);
                    running = true;
                    toRun = takeRoutines();
                }
                const PassScope pass(this);
                for (const auto& routine : toRun)
                    routine();
            }
            if (!finishPass()) {
                passesAsserted = 0;
                continue;
            }
            if (++passesAsserted < kPassesBeforePause) {
                std::this_thread::yield(); // let the request path have the interrupt lock
            } else {
                passesAsserted = 0;
                std::unique_lock lock(mutex);
                changed.wait_for(lock, kStuckLinePause, [&] { return stopping; });
            }
        }
    }
};

struct Lines {
    std::mutex mutex;
    std::map<unsigned, std::shared_ptr<Line>> byIrq;
    std::map<InterruptConnection, unsigned> irqOf;
    InterruptConnection next = 1;

    // A process that ends with interrupts still connected stops its
    // dispatchers here, before the rest of the process goes away.
    ~Lines()
    {
        for (auto& [irq, line] : byIrq) {
            for (const auto& backend : line->backends)
                backend->setInterruptHandler({});
            {
                std::lock_guard lock(line->mutex);
                line->stopping = true;
            }
            line->changed.notify_all();
            if (line->dispatcher.joinable())
                line->dispatcher.join();
        }
    }
};

Lines& lines()
{
    static Lines l;
    return l;
}

} // namespace

InterruptConnection connectInterruptLine(unsigned irq, std::function<void()> routine)
{
    auto& all = lines();
    std::lock_guard lock(all.mutex);
    auto& line = all.byIrq[irq];
    const InterruptConnection id = all.next++;
    all.irqOf[id] = irq;
    if (!line) {
        line = std::make_shared<Line>();
        line->irq = irq;
        for (const auto& port : parallelPorts()) {
            if (port.irq != irq)
                continue;
            if (auto backend = ports::backendAt(port.base))
                line->backends.push_back(std::move(backend));
        }
        std::weak_ptr<Line> weak = line;
        for (const auto& backend : line->backends)
            backend->setInterruptHandler([weak] {
                if (auto l = weak.lock())
                    l->raise();
            });
        // A line asserted before anyone listened would never give its edge.
        line->edgePending = line->asserted();
        line->dispatcher = std::thread([keep = line] {
            platform::nameThisThread("irq/" + std::to_string(keep->irq));
            keep->dispatch();
        });
    }
    std::lock_guard lineLock(line->mutex);
    line->routines.emplace_back(id, std::move(routine));
    return id;
}

void disconnectInterruptLine(InterruptConnection connection)
{
    auto& all = lines();
    std::shared_ptr<Line> line;
    bool last = false;
    {
        std::lock_guard lock(all.mutex);
        const auto it = all.irqOf.find(connection);
        if (it == all.irqOf.end())
            return;
        line = all.byIrq[it->second];
        all.irqOf.erase(it);
        {
            std::lock_guard lineLock(line->mutex);
            std::erase_if(line->routines, [&](const auto& r) { return r.first == connection; });
            last = line->routines.empty();
            line->stopping = last;
        }
        if (last) {
            for (const auto& backend : line->backends)
                backend->setInterruptHandler({});
            all.byIrq.erase(line->irq);
        }
    }
    const bool inOwnPass = passInProgress == line.get();
    if (!inOwnPass) {
        std::unique_lock lineLock(line->mutex);
        line->watch(lineLock, std::nullopt, [&] { return !line->running; });
    }
    if (!last)
        return;
    line->changed.notify_all();
    // From inside a pass the dispatcher may be waiting for this thread's
    // interrupt lock: it ends by itself, holding its own reference to the line.
    if (inOwnPass || std::this_thread::get_id() == line->dispatcher.get_id())
        line->dispatcher.detach();
    else
        line->dispatcher.join();
}

void maskInterruptLine(unsigned irq, bool masked)
{
    std::shared_ptr<Line> line;
    {
        auto& all = lines();
        std::lock_guard lock(all.mutex);
        const auto it = all.byIrq.find(irq);
        if (it == all.byIrq.end())
            return;
        line = it->second;
    }
    const bool assertedNow = !masked && line->asserted();
    {
        std::lock_guard lock(line->mutex);
        line->masked = masked;
        if (assertedNow)
            line->edgePending = true;
    }
    line->changed.notify_all();
}

bool interruptLineConnected(unsigned irq)
{
    auto& all = lines();
    std::lock_guard lock(all.mutex);
    return all.byIrq.count(irq) != 0;
}

bool waitInterruptLinesIdle(std::chrono::milliseconds limit)
{
    // A timer routine due on a stepped clock is work of the same kind: it
    // may load a frame the way a routine of a line does.
    if (!waitTimersIdle(limit))
        return false;
    std::vector<std::shared_ptr<Line>> all;
    {
        auto& l = lines();
        std::lock_guard lock(l.mutex);
        for (const auto& [irq, line] : l.byIrq)
            all.push_back(line);
    }
    const auto until = std::chrono::steady_clock::now() + limit;
    for (const auto& line : all) {
        std::unique_lock lock(line->mutex);
        if (!line->watch(lock, until, [&] {
                return line->stopping || ((!line->edgePending || line->masked) && !line->dispatching);
            }))
            return false;
    }
    return true;
}

} // namespace korvane::kernel
