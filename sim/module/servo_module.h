#pragma once
// One simulated VOK servo module as a CANopen node: frames in, frames out, all
// against a clock that the caller passes in (so tests step it exactly).
//
// NMT, node and life guarding, emergency with its history, two server SDO
// channels over the object dictionary, non-volatile memory with save and load,
// the device clock and the file store, the axes under process data. A test may
// put an axis model or a process-data handler of its own in through the two
// extension interfaces.

#include "sim/module/auto_phasing.h"
#include "sim/module/axis_drives.h"
#include "sim/module/frame.h"
#include "sim/module/module_config.h"
#include "sim/module/nonvolatile_memory.h"
#include "sim/module/object_dictionary.h"
#include "sim/module/sdo_server.h"
#include "sim/module/transmit_pdos.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace korvane::sim::vok {

enum class NmtState : uint8_t { Booting = 0, Stopped = 4, Operational = 5, PreOperational = 0x7F };

class ServoModule;

// The dynamics of one axis in place of the module's own; advanced whenever
// the module's time moves on.
class AxisModel {
public:
    virtual ~AxisModel() = default;
    virtual void advance(ServoModule& module, int axis, Nanoseconds now) = 0;
};

// Gets every frame the module's own services do not take.
class PdoHandler {
public:
    virtual ~PdoHandler() = default;
    virtual void receive(ServoModule& module, const Frame& frame, Nanoseconds now) = 0;
    virtual void advance(ServoModule&, Nanoseconds) {}
};

class ServoModule {
public:
    explicit ServoModule(ModuleConfig config);

    // Power: on boots from the non-volatile memory (boot-up after the boot time).
    void powerOn(Nanoseconds now);
    void powerOff();
    void powerCycle(Nanoseconds now);
    bool powered() const { return powered_; }

    // A frame from the bus (only called while the module is on the bus).
    void receive(const Frame& frame, Nanoseconds now);
    // Runs the module's timers up to `now` and hands out the frames due by then, in order.
    std::vector<Frame> collect(Nanoseconds now);
    // When something is next due (a frame or a timer), if anything is.
    std::optional<Nanoseconds> nextEvent() const;

    // Listening and acknowledging: powered and not in its boot time.
    bool onBus() const { return powered_ && state_ != NmtState::Booting; }
    uint8_t nodeId() const { return nodeId_; }
    uint8_t bitRateIndex() const { return bitRateIndex_; }
    NmtState state() const { return state_; }
    uint8_t errorRegister() const;
    const ModuleConfig& config() const { return config_; }
    ObjectDictionary& dictionary() { return dictionary_; }
    const ObjectDictionary& dictionary() const { return dictionary_; }
    NonVolatileMemory& memory() { return memory_; }

    // Test hooks.
    void setAnswerLatency(Nanoseconds latency) { config_.answerLatency = latency; }
    void setBootTime(Nanoseconds time) { config_.bootTime = time; }
    void setFault(uint16_t index, uint8_t sub, SdoFault fault);
    void clearFaults() { faults_.clear(); }
    void setShortStringsExpedited(bool on);
    void raiseEmergency(uint16_t code, std::array<uint8_t, 5> info = {}, uint8_t registerBits = 0);
    void emergencyBurst(int count, uint16_t code);
    void setModuleErrorWord(uint32_t word);
    void setModuleWarningWord(uint32_t word);
    void setAxisErrorWord(int axis, uint32_t word);
    void setAxisWarningWord(int axis, uint32_t word);
    const AutoPhasing& autoPhasing(int axis) const { return phasing_.at(size_t(axis)); }

    // What an axis runs and keeps, as a test reads it between steps.
    struct AxisView {
        bool enabled = false;
        int64_t velocityTorqueMode = 0;   // 0x2010 + 0x10 × axis sub 0x15
        int64_t setValue = 0;             // the last command's, 0x2011 + 0x10 × axis sub 4
        int64_t driveScale = 0;           // load-level scales, subs 0x16 and 0x17: negative = protection off
        int64_t motorScale = 0;
        // The scales the memory boots with; none when nothing was stored.
        std::optional<int64_t> storedDriveScale;
        std::optional<int64_t> storedMotorScale;
    };
    AxisView axisView(int axis) const;

    // Extensions and what they may use.
    void setAxisModel(int axis, std::shared_ptr<AxisModel> model);
    void setPdoHandler(std::shared_ptr<PdoHandler> handler) { pdo_ = std::move(handler); }
    void send(const Frame& frame, Nanoseconds due);
    Nanoseconds now() const { return now_; }

private:
    enum class Reset { PowerOn, Node, Communication };
    struct Pending {
        Nanoseconds due;
        uint64_t order;
        Frame frame;
    };

    void startBoot(Reset kind, Nanoseconds now);
    void finishBoot();
    void buildDictionary(ObjectDictionary& od, uint8_t node) const;
    void addHooks();
    void loadParameters(uint16_t first, uint16_t last);
    void handleNmt(const Frame& frame);
    void handleGuard(Nanoseconds now);
    void checkLifeGuarding(Nanoseconds now);
    std::optional<Nanoseconds> lifeDeadline() const;
    void collectTimers(Nanoseconds now);
    void handleSdo(SdoServer& server, uint32_t answerId, const Frame& frame, Nanoseconds now);
    void emitEmergency(uint16_t code, uint8_t reg, const std::array<uint8_t, 5>& info, bool record);
    void errorWordChanged(uint16_t code, uint32_t oldWord, uint32_t newWord);
    uint32_t saveGroup(int group);
    uint32_t restoreGroup(int group);
    uint32_t commitFile(Entry& entry, const Bytes& data);
    void queue(const Frame& frame, Nanoseconds due);
    uint32_t cobId(uint16_t index, uint8_t sub) const;
    int64_t deviceClock() const;
    bool axisFault(int axis) const;
    // The axis's error line (active low, bit axis + 3 of the digital outputs) follows its error word.
    void showAxisError(int axis);
    // Runs the axis's auto-phasing up to now and shows it in its objects.
    void runAutoPhasing(int axis);

    ModuleConfig config_;
    NonVolatileMemory memory_;
    ObjectDictionary dictionary_;
    SdoServer sdo1_;
    SdoServer sdo2_;
    std::map<uint32_t, SdoFault> faults_;
    std::vector<Pending> pending_;
    uint64_t order_ = 0;

    bool powered_ = false;
    NmtState state_ = NmtState::Booting;
    Reset bootKind_ = Reset::PowerOn;
    Nanoseconds bootDone_{0};
    Nanoseconds now_{0};
    uint8_t nodeId_;
    uint8_t bitRateIndex_;
    bool guardToggle_ = false;

    std::optional<Nanoseconds> lastGuard_;
    bool lifeGuardError_ = false;
    uint8_t injectedRegister_ = 0;
    std::vector<uint32_t> history_; // newest first
    Nanoseconds hookDelay_{0};

    int64_t clockBase_ = 0;
    Nanoseconds clockSetAt_{0};

    TransmitPdos transmitPdos_;
    AxisDrives drives_;
    std::vector<std::shared_ptr<AxisModel>> axisModels_;
    std::shared_ptr<PdoHandler> pdo_;
    std::array<AutoPhasing, 3> phasing_;
    // The axes whose actual torque and load levels the auto-phasing sets.
    std::array<bool, 3> phasingDrives_{};
};

} // namespace korvane::sim::vok
