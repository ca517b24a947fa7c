#pragma once
// A simulated module attached to the simulated bus: it listens and
// acknowledges only at its own bit rate (and not while it boots), sends its
// answers when they are due on the platform clock, and comes back from bus-off
// by itself. With the guarding PLC
// option a second node on the bus guards it.

#include "sim/can_bus.h"
#include "sim/module/guarding_plc.h"
#include "sim/module/module_settings.h"
#include "sim/module/servo_module.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace korvane::sim::vok {

class ModuleNode : public CanNode {
public:
    // Attaches to `bus` and switches the module on.
    ModuleNode(CanBus& bus, ModuleSettings settings);
    ~ModuleNode() override;
    ModuleNode(const ModuleNode&) = delete;
    ModuleNode& operator=(const ModuleNode&) = delete;

    // Runs `action` on the module with the node locked (test hooks, inspection);
    // frames it makes due go out right after.
    void withModule(const std::function<void(ServoModule&)>& action);
    void powerCycle();
    // Stops and restarts the guarding PLC (a test's way to make it fall silent).
    void setGuardingPlcRunning(bool running);
    // A silent module is off the bus as with its cable pulled: it neither
    // hears, acknowledges nor sends, and what it would have sent meanwhile is
    // lost; it goes on running (its axes too) and comes back as it is.
    void setSilent(bool silent);
    // Direct access for tests that have settled the node: nothing else runs then.
    ServoModule& module() { return module_; }
    // Returns once everything due up to the present clock time has been handled
    // (for tests on a virtual clock); false after `limit` of real time.
    bool settle(std::chrono::milliseconds limit = std::chrono::seconds(5));

    double bitRate() const override;
    std::optional<OutgoingFrame> nextTransmission() override;
    void transmitted(int tag, Nanoseconds endTime) override;
    void received(const CanFrame& frame, Nanoseconds endTime) override;
    void busEvent(BusError seen, const ErrorState& state) override;

private:
    class PlcNode;
    struct Outbox {
        std::deque<OutgoingFrame> frames;
        int nextTag = 0;
        void push(const Frame& frame);
    };

    static double bitRate(const ServoModule& module);
    void runTimers();
    // Moves what is due into the outboxes and tells the bus; called locked.
    void release(std::unique_lock<std::mutex>& lock);

    CanBus& bus_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    ServoModule module_;
    std::unique_ptr<GuardingPlc> plc_;
    std::unique_ptr<PlcNode> plcNode_;
    bool plcRunning_ = true;
    bool silent_ = false;
    Outbox moduleOut_;
    Outbox plcOut_;
    uint64_t changes_ = 0;
    Nanoseconds processedUpTo_{0};
    bool idle_ = false;
    uint64_t idleSince_ = 0;
    bool stop_ = false;
    std::optional<Nanoseconds> sleepingUntil_;
    // A bus-off controller comes back by itself after 128 times 11 recessive bits.
    std::optional<Nanoseconds> busOffRecovery_;
    std::thread timer_;
};

// The modules that the simulated world built from the hardware description and
// that are still alive, in the order of their sections: how end-to-end tests
// reach a module to inject errors and faults. Let go of them before the world
// is reset: a node must not outlive its bus.
std::vector<std::shared_ptr<ModuleNode>> describedModules();

// Builds the module of one [ModuleN] section of the hardware description.
std::shared_ptr<ModuleNode> createModuleNode(CanBus& bus, const std::vector<std::pair<std::string, std::string>>& keys,
                                             const std::filesystem::path& baseFolder, std::string* error);

} // namespace korvane::sim::vok
