#pragma once
// A fresh chain per test: the program's communication goes through
// libTavlink32.so, the kernel, the driver module and the port routing to the
// simulated adapter, bus and modules that a hardware description names. The
// process runs on a virtual clock that only the test moves: before and after
// every step of the clock the test waits until the bus, the interrupt
// dispatcher and the modules have handled everything due, so what happens does
// not depend on thread timing.

#include "comm/comm_host.h"
#include "platform/user/clock.h"
#include "sim/can_bus.h"
#include "sim/module/module_node.h"
#include "sim/traffic_generator.h"
#include "support/test_environment.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvane::test {

struct ModuleDescription {
    std::string model = "Nerx";
    int node = 1;
    int bitRate = 500;   // kbit/s
    int axes = 3;
    int bootMs = 0;   // 0: on the bus from the start, without a boot-up message
    std::vector<std::string> options{};   // further "Key=Value" lines of the section
};

struct ChainDescription {
    std::vector<ModuleDescription> modules;
    std::string timing = "fast";
    // Further lines of the [Bus] section.
    std::vector<std::string> bus{};
    // The lines of the adapter's [LPT1] section after Base and Irq.
    std::vector<std::string> adapter{"Backend=sim"};
};

// One frame on the wire, acknowledged by someone.
struct WireEntry {
    sim::CanFrame frame;
    double time = 0;   // seconds at its start
    bool fromAdapter = false;   // else from a module or a traffic stream
};

class SimulatedChain {
public:
    SimulatedChain(TestEnvironment& env, const ChainDescription& description);
    ~SimulatedChain();
    SimulatedChain(const SimulatedChain&) = delete;
    SimulatedChain& operator=(const SimulatedChain&) = delete;

    // Lets what is due now happen, then moves the clock and lets the
    // simulation catch up. The clock stops at the time of every group of a
    // traffic stream on the way, so that each frame carries its own time.
    void step(platform::Nanoseconds by);
    // Waits until nothing is left to do at the present clock time.
    void settle();

    sim::CanBus& bus();
    // A stream of the test's own, sending from now on; it lives as long as the chain.
    sim::TrafficGenerator& addTraffic(const sim::TrafficStream& stream, sim::TrafficData data = {});
    sim::vok::ModuleNode& node(std::size_t i = 0);
    // The module itself, for a test that changes or inspects it between steps.
    sim::vok::ServoModule& module(std::size_t i = 0);

    // What went over the wire since the last clearWire(), both directions.
    // Each settles first, so what the last call sent is on the wire.
    std::vector<WireEntry> wire();
    void clearWire();
    // Frames the adapter sent with this identifier (and first data byte, when given).
    std::size_t sentCount(std::uint32_t id, int firstByte = -1);
    std::size_t receivedCount();
    // Every frame the adapter offered since the last clearWire(), acknowledged
    // or not, with the bit rate it went at.
    struct Offered {
        sim::CanFrame frame;
        double bitRate = 0;   // bit/s
        bool acknowledged = false;
    };
    std::vector<Offered> adapterFrames();
    // The bit rates (bit/s) at which the adapter tried to send since the last
    // clearWire(), acknowledged or not, repeats of one rate counted once.
    std::vector<double> adapterRates();

private:
    // The streams of the description and the test's own.
    std::vector<sim::TrafficGenerator*> traffic();

    std::vector<std::shared_ptr<sim::vok::ModuleNode>> modules_;
    std::vector<std::unique_ptr<sim::TrafficGenerator>> ownTraffic_;
};

// A communication host whose clock is the chain's: every look at the clock and
// every pass of the event pump is one poll step, and a pause moves the clock by
// its length. The event pump runs no window events; a host for windows adds them.
class ChainHost : public comm::CommHost {
public:
    static constexpr platform::Nanoseconds PollStep = std::chrono::microseconds(500);

    void attach(SimulatedChain* chain) { chain_ = chain; }
    double now() override;
    void processEvents() override;
    void pause(double seconds) override;

    // Runs `call` while a second thread steps the clock until it returns: for
    // a call that waits on the clock inside the driver (an adapter reset),
    // where this thread cannot step it. Meanwhile the host's own waits sleep on
    // the clock like the driver's. The clock may run a few steps past the end
    // of such a wait.
    void stepDuring(const std::function<void()>& call);

private:
    SimulatedChain* chain_ = nullptr;
    std::atomic<bool> stepping_{false};
};

} // namespace korvane::test
