/*
 * Builds a simulated bus with modules and an adapter from a description written as text, and
 * drives it on a virtual clock from the test. Each step moves the clock in stages and lets the
 * chain go quiet after each one, so the recorded bus traffic comes out the same on every run. The
 * reading methods settle first and then filter those bus records by sender. ChainHost ties the
 * communication code's own waiting to the same clock, and hands the stepping to a second thread
 * for a call that blocks inside the driver.
 */
#include "support/simulated_chain.h"

#include "comm/can_adapter.h"
#include "comm/tavlink_api.h"
#include "platform/kernel/interrupt_lines.h"
#include "platform/kernel/machine.h"
#include "platform/ports/hardware_description.h"
#include "platform/ports/port_io.h"
#include "platform/user/message_box.h"
#include "sim/world.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <sstream>
#include <thread>

namespace korvane::test {

namespace fs = std::filesystem;

namespace {
// Modules are numbered from 1 in the order of the list, so two of them become [Module1] and
// [Module2]. The extra lines are written last in their section, without any check.
std::string descriptionText(const ChainDescription& d)
{
    std::ostringstream out;
    out << "[LPT1]\nBase=0x378\nIrq=7\n";
    for (const std::string& line : d.adapter)
        out << line << '\n';
    out << "[Bus]\nTiming=" << d.timing << '\n';
    for (const std::string& line : d.bus)
        out << line << '\n';
    int n = 0;
    for (const ModuleDescription& m : d.modules) {
        out << "[Module" << ++n << "]\nModel=" << m.model << "\nNode=" << m.node << "\nBitRate=" << m.bitRate
            << "\nAxes=" << m.axes << "\nBootMs=" << m.bootMs << '\n';
        for (const std::string& line : m.options)
            out << line << '\n';
    }
    return out.str();
}
} // namespace

SimulatedChain::SimulatedChain(TestEnvironment& env, const ChainDescription& description)
{
    // The clock is virtual and at zero before anything is built, so the times wire() reports count
    // from the start of the chain.
    platform::useVirtualClock(platform::Nanoseconds{0}, false);
    env.setVariable("KORVANE_PLATFORM", "nt");
    env.writeHardwareDescription(descriptionText(description));
    // What the installer leaves in the system directory. A second chain of the
    // same test keeps the files: the driver module may still be mapped, and
    // rewriting a mapped file in place would change its code under it.
    fs::create_directories(env.systemDir() / "drivers");
    fs::copy_file(fs::path(KORVANE_SHIPPED_DIR) / "libTavlink32.so", env.systemDir() / "libTavlink32.so",
                  fs::copy_options::skip_existing);
    fs::copy_file(fs::path(KORVANE_SHIPPED_DIR) / "TAVDR32.SYS", env.systemDir() / "drivers" / "TAVDR32.SYS",
                  fs::copy_options::skip_existing);
    // The library is tried once per load: a load that failed before these
    // files were here (an earlier test of the process) must not stay failed.
    comm::unloadTavlink();
    // The order matters: the description is on disk by now, the routing is built from what is read
    // here, and the simulation is reset before sim::world() builds it again.
    ports::reloadHardwareDescription();
    ports::resetRouting();
    kernel::useDescribedParallelPorts();
    sim::resetSimulation();
    // Every message box is answered with 1 at once, since nobody is there to close it.
    korvane_set_message_box_handler([](const char*, const char*, unsigned, void*) { return 1; }, nullptr);
    sim::world();   // builds the bus and the modules now
    // Recording starts before the first settle(), so frames sent at time zero are in the records
    // too.
    bus().setRecording(true);
    modules_ = sim::vok::describedModules();
    settle();
}

// The program's side closes first, while the simulated hardware still exists. The test's own
// streams were built on the world's bus and the modules are shared with it, so both are let go
// before the simulation is reset. The real clock comes back last.
SimulatedChain::~SimulatedChain()
{
    comm::CloseCan();
    comm::unloadTavlink();
    ownTraffic_.clear();
    modules_.clear();
    sim::resetSimulation();
    korvane_set_message_box_handler(nullptr, nullptr);
    platform::useRealClock();
}

void SimulatedChain::step(platform::Nanoseconds by)
{
    // What is due now happens now: a frame offered just before this step
    // (the host's write) must not start after the clock has moved on, which
    // it would whenever the bus thread wakes later than this one goes on.
    settle();
    const platform::Nanoseconds target = platform::clockNow() + by;
    // With groups due at 30 and 60 ms, a step from 0 to 100 ms stops at 30, at 60 and then at 100.
    // A group already due moves no clock and only settles; one due exactly at the target is left
    // to the settle() after the loop. The loop relies on settle() taking a generator past its due
    // group, otherwise the same time would come up again forever.
    for (;;) {
        std::optional<platform::Nanoseconds> next;
        for (sim::TrafficGenerator* generator : traffic())
            if (const auto group = generator->nextGroupTime(); group && (!next || *group < *next))
                next = group;
        if (!next || *next >= target)
            break;
        if (*next > platform::clockNow())
            platform::advanceVirtualClock(*next - platform::clockNow());
        settle();
    }
    platform::advanceVirtualClock(target - platform::clockNow());
    settle();
}

sim::TrafficGenerator& SimulatedChain::addTraffic(const sim::TrafficStream& stream, sim::TrafficData data)
{
    // Held by pointer, so the returned reference stays valid when later streams make the vector
    // grow.
    ownTraffic_.push_back(std::make_unique<sim::TrafficGenerator>(bus(), stream, std::move(data)));
    settle();
    return *ownTraffic_.back();
}

// Collected anew on each call, so that streams added in the meantime take part. The pointers own
// nothing and must not be kept beyond the chain.
std::vector<sim::TrafficGenerator*> SimulatedChain::traffic()
{
    std::vector<sim::TrafficGenerator*> all;
    for (const auto& generator : sim::world().traffic())
        all.push_back(generator.get());
    for (const auto& generator : ownTraffic_)
        all.push_back(generator.get());
    return all;
}

void SimulatedChain::settle()
{
    // Each part may hand work to the next (module -> bus -> adapter ->
    // interrupt -> driver -> adapter -> bus -> module): round until a whole
    // round moved no frame.
    for (;;) {
        // If the count goes from 10 to 12 in one round, another round follows; when that one also
        // starts and ends at 12, the chain is quiet. An idle chain therefore costs one round.
        const std::uint64_t before = bus().transferCount();
        for (const auto& m : modules_)
            m->settle();
        for (sim::TrafficGenerator* generator : traffic())
            generator->settle();
        bus().waitIdle();
        kernel::waitInterruptLinesIdle();
        if (bus().transferCount() == before)
            return;
    }
}

sim::CanBus& SimulatedChain::bus() { return sim::world().bus(); }

// An index beyond the described modules throws std::out_of_range.
sim::vok::ModuleNode& SimulatedChain::node(std::size_t i) { return *modules_.at(i); }

sim::vok::ServoModule& SimulatedChain::module(std::size_t i)
{
    // Work already due is finished first, so the caller does not look at the module halfway
    // through it.
    settle();
    return modules_.at(i)->module();
}

std::vector<WireEntry> SimulatedChain::wire()
{
    settle();
    std::vector<WireEntry> out;
    const std::vector<sim::TrafficGenerator*> streams = traffic();
    for (const sim::BusRecord& r : sim::world().bus().records()) {
        if (!r.acknowledged)
            continue;
        const bool fromModule = std::any_of(modules_.begin(), modules_.end(),
                                            [&](const auto& m) { return r.sender == m.get(); });
        const bool fromStream = std::find(streams.begin(), streams.end(), r.sender) != streams.end();
        // The adapter is recognised by exclusion: a sender that is neither a module nor a stream.
        out.push_back({r.frame, std::chrono::duration<double>(r.start).count(), !fromModule && !fromStream});
    }
    return out;
}

void SimulatedChain::clearWire()
{
    // Frames still due must land before the records are cleared, or they would show up in the next
    // reading.
    settle();
    bus().clearRecords();
}

std::size_t SimulatedChain::sentCount(std::uint32_t id, int firstByte)
{
    const auto w = wire();
    return static_cast<std::size_t>(std::count_if(w.begin(), w.end(), [&](const WireEntry& f) {
        // A negative firstByte matches any data.
        return f.fromAdapter && f.frame.id == id && (firstByte < 0 || f.frame.data[0] == firstByte);
    }));
}

std::size_t SimulatedChain::receivedCount()
{
    // Counts frames of traffic streams as well as those of modules.
    const auto w = wire();
    return static_cast<std::size_t>(std::count_if(w.begin(), w.end(), [](const WireEntry& f) { return !f.fromAdapter; }));
}

std::vector<SimulatedChain::Offered> SimulatedChain::adapterFrames()
{
    settle();
    std::vector<Offered> out;
    const std::vector<sim::TrafficGenerator*> streams = traffic();
    for (const sim::BusRecord& r : bus().records()) {
        const bool fromModule = std::any_of(modules_.begin(), modules_.end(),
                                            [&](const auto& m) { return r.sender == m.get(); });
        const bool fromStream = std::find(streams.begin(), streams.end(), r.sender) != streams.end();
        // Unlike wire(), this keeps frames nobody acknowledged.
        if (!fromModule && !fromStream)
            out.push_back({r.frame, r.bitRate, r.acknowledged});
    }
    return out;
}

std::vector<double> SimulatedChain::adapterRates()
{
    settle();
    std::vector<double> out;
    for (const sim::BusRecord& r : bus().records()) {
        const bool fromModule = std::any_of(modules_.begin(), modules_.end(),
                                            [&](const auto& m) { return r.sender == m.get(); });
        // Only neighbours are compared: 500000, 500000, 250000, 500000 gives three entries, so a
        // return to an earlier rate stays visible.
        if (!fromModule && (out.empty() || out.back() != r.bitRate))
            out.push_back(r.bitRate);
    }
    return out;
}

double ChainHost::now()
{
    // Looking at the clock is what moves it, so a loop that polls for a time-out comes to its end:
    // 0.5 s pass in 1000 looks. While stepDuring() runs, the clock belongs to its thread and this
    // only reads it.
    if (chain_ && !stepping_)
        chain_->step(PollStep);
    return platform::clockSeconds();
}

void ChainHost::processEvents()
{
    if (chain_ && !stepping_)
        chain_->step(PollStep);
}

void ChainHost::pause(double seconds)
{
    if (!chain_ || stepping_)
        return comm::CommHost::pause(seconds);
    // Seconds become whole nanoseconds with the rest cut off: 0.02 is 20000000.
    chain_->step(std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9)));
}

void ChainHost::stepDuring(const std::function<void()>& call)
{
    if (!chain_)
        return call();
    std::atomic<bool> done{false};
    // Set before the thread starts, so that the host never steps the chain alongside it. The
    // chain's lists have no lock, so `call` must not add traffic or step the chain itself.
    stepping_ = true;
    std::thread stepper([&] {
        while (!done.load()) {
            chain_->step(PollStep);
            std::this_thread::yield();
        }
    });
    // The destructor ends the stepping even when `call` throws; a thread destroyed without a join
    // would end the process. The flag falls only after the join, when nobody else steps any more.
    struct Join {
        ChainHost& host;
        std::atomic<bool>& done;
        std::thread& stepper;
        ~Join()
        {
            done = true;
            stepper.join();
            host.stepping_ = false;
        }
    } join{*this, done, stepper};
    call();
}

} // namespace korvane::test
