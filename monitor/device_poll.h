#pragma once
// The device poll: the program's one cyclic device access, run from the main
// loop. A working pass checks that the node is there, shows its node state,
// sends a queued NMT command, takes one emergency message and reads the
// status and actual values into the values it is handed and the user actual
// values.
// Positions, velocities, torques and "Fast" user values are read on every
// working pass; status words, the clock, the digital I/O, load levels,
// auto-phasing status and "Slow" user values on every tenth.
//
// A module of another kind at the node (a device type other than the device
// image's, or a boot-up heard) is identified before the axes are read: its
// device type and number of axes; one that differs from the image is taken
// again by an upload of all parameters, without the question Receive asks.
//
// A stopped node answers no SDO: a pass that sends it NMT Stop reads nothing
// after the command, and a read that times out ends the pass's reads.
//
// The gate measures the refresh interval on the program's monotonic clock,
// so polling goes on across midnight.

#include "comm/error_history.h"
#include "monitor/device_actual.h"
#include "monitor/due_cycles.h"
#include "monitor/nmt_queue.h"
#include "monitor/node_state.h"
#include "monitor/poll_pass_reads.h"
#include "shell/core/neighbour_services.h"

#include <cstdint>
#include <limits>

namespace korvane::monitor {

// The number of working passes from one slow pass to the next.
inline constexpr std::int32_t SlowPassEvery = 10;
// The actual values hold four axes; further axes are not read.
inline constexpr int PolledAxes = 4;

class DevicePoll final : public shell::MonitorServices {
public:
    // The poll fills `actual` and `model`'s user actual values and keeps
    // `shared`'s flags; emergency messages go into `emergencies`; it sends
    // what `nmtQueue` holds; `cycles` that fall due run between its reads.
    DevicePoll(ActualData& actual, comm::ErrorHistory& emergencies, shell::ModelData& model,
               shell::SharedState& shared, comm::NmtQueue& nmtQueue, DueCycles* cycles = nullptr)
        : actual_(actual), model_(model), shared_(shared), nodeState_(model, shared),
          nmt_(nmtQueue, shared.Settings), emergencies_(emergencies), cycles_(cycles)
    {
    }

    void PollDevice(bool forced = false) override;
    // 0 once the refresh time has passed since the last working pass; one
    // refresh time while polling is not enabled.
    double SecondsToNextPoll() const override;
    void CheckDeviceClock() override;

    // 0 to 9; the pass that wraps it to 0 is a slow pass.
    std::int32_t PollCounter() const { return pollCounter_; }
    // Monotonic seconds at the end of the last working pass.
    double LastPoll() const { return lastPoll_; }
    NodeStateMonitor& nodeState() { return nodeState_; }
    // The cycles that run between its reads and while they wait.
    DueCycles* cycles() const { return cycles_; }
    NmtQueueSender& nmtQueue() { return nmt_; }

private:
    // Reads the identity of the module at the node and takes one that is
    // not the image's again. False while it could not be read.
    bool identifyModule(PollPassReads& reads);
    void readModule(PollPassReads& reads);
    void readAxis(PollPassReads& reads, int axis, bool slow);
    void readUserValues(PollPassReads& reads, bool slow);

    ActualData& actual_;
    shell::ModelData& model_;
    shell::SharedState& shared_;
    double lastPoll_ = -std::numeric_limits<double>::infinity();
    std::int32_t pollCounter_ = 0;
    // The module at the node may not be the image's until identified.
    bool moduleUnsure_ = false;
    NodeStateMonitor nodeState_;
    NmtQueueSender nmt_;
    comm::ErrorHistory& emergencies_;
    DueCycles* cycles_;
};

// The program's poll over what it is handed, installed as its monitor
// services (once, at start).
void installDevicePoll(ActualData& actual, comm::ErrorHistory& emergencies, shell::ModelData& model,
                       shell::SharedState& shared, comm::NmtQueue& nmtQueue, DueCycles& cycles);
// Once installed.
DevicePoll& devicePoll();

} // namespace korvane::monitor
