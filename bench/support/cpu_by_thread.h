#pragma once
// A process's CPU time shared out between the program and the simulated
// hardware that runs in it. The simulation's threads are named "sim-..." (bus,
// module timers, traffic streams) and their own times tell their share. The
// rest is the program's, and with it the interrupts: the kernel stand-in's
// dispatchers ("irq/<line>") and the passes a raised line runs at once on the
// thread that raised it, a simulation thread when a frame arrives. Both stand
// for the host's processor taking the adapter's interrupt and running the
// driver's routine, which is the host's work, not the adapter's; the passes
// taken on a simulation thread are timed as they run and moved over.

#include "platform/ports/port_io.h"
#include "platform/user/clock.h"
#include "platform/user/process_threads.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>

namespace korvane::bench {

using platform::Nanoseconds;

inline Nanoseconds cpuClock(clockid_t clock)
{
    timespec t{};
    ::clock_gettime(clock, &t);
    return std::chrono::seconds(t.tv_sec) + Nanoseconds(t.tv_nsec);
}

// Stands in the port routing in front of an adapter and times the interrupt
// passes that the adapter's edges start on the simulation's threads. Install
// before the driver connects to the line, which takes its handler from here.
class InterruptPassTimer : public ports::PortBackend {
public:
    explicit InterruptPassTimer(std::uint16_t base)
        : inner_(ports::backendAt(base))
    {
    }
    static std::shared_ptr<InterruptPassTimer> install(std::uint16_t base)
    {
        auto timer = std::make_shared<InterruptPassTimer>(base);
        ports::attachBackend(base, timer);
        return timer;
    }

    std::uint8_t read(Register reg) override { return inner_->read(reg); }
    void write(Register reg, std::uint8_t value) override { inner_->write(reg, value); }
    bool interruptAsserted() const override { return inner_->interruptAsserted(); }
    void setInterruptHandler(std::function<void()> onEdge) override
    {
        if (!onEdge) {
            inner_->setInterruptHandler({});
            return;
        }
        inner_->setInterruptHandler([onEdge = std::move(onEdge), total = total_] {
            // A routine's port access may raise the line again from within.
            thread_local int depth = 0;
            thread_local const bool simulation = platform::currentThreadName().starts_with("sim-");
            if (!simulation || depth > 0) {
                onEdge();
                return;
            }
            ++depth;
            const Nanoseconds before = cpuClock(CLOCK_THREAD_CPUTIME_ID);
            onEdge();
            total->fetch_add((cpuClock(CLOCK_THREAD_CPUTIME_ID) - before).count(), std::memory_order_relaxed);
            --depth;
        });
    }

    // CPU time of the passes run on simulation threads so far.
    Nanoseconds onSimulationThreads() const { return Nanoseconds(total_->load(std::memory_order_relaxed)); }

private:
    const std::shared_ptr<ports::PortBackend> inner_;
    // Shared with the handler, which the line may still call after this is gone.
    const std::shared_ptr<std::atomic<std::int64_t>> total_ = std::make_shared<std::atomic<std::int64_t>>(0);
};

struct CpuSample {
    Nanoseconds process{0};     // every thread's, those that ended included
    Nanoseconds simulation{0};  // the simulation's threads'
    Nanoseconds dispatchers{0}; // the interrupt dispatchers'
    Nanoseconds passesOnSimulation{0};
};

inline CpuSample sampleCpu(const InterruptPassTimer& passes)
{
    CpuSample sample;
    sample.passesOnSimulation = passes.onSimulationThreads();
    for (const platform::ProcessThread& thread : platform::processThreads()) {
        if (thread.name.starts_with("sim-"))
            sample.simulation += thread.cpu;
        else if (thread.name.starts_with("irq/"))
            sample.dispatchers += thread.cpu;
    }
    sample.process = cpuClock(CLOCK_PROCESS_CPUTIME_ID);
    return sample;
}

// Shares of one core over a span between two samples, in percent.
struct CpuShares {
    double total = 0;
    double simulation = 0; // its threads less the interrupt passes they ran
    double program = 0;    // the rest, interrupts included
    double interrupts = 0; // dispatchers and passes on simulation threads
};

inline CpuShares cpuShares(const CpuSample& from, const CpuSample& to, double wallSeconds)
{
    const auto percent = [wallSeconds](Nanoseconds cpu) {
        return 100.0 * std::chrono::duration<double>(cpu).count() / wallSeconds;
    };
    const Nanoseconds passes = to.passesOnSimulation - from.passesOnSimulation;
    CpuShares shares;
    shares.total = percent(to.process - from.process);
    shares.simulation = percent(to.simulation - from.simulation - passes);
    shares.program = shares.total - shares.simulation;
    shares.interrupts = percent(to.dispatchers - from.dispatchers + passes);
    return shares;
}

} // namespace korvane::bench
