#pragma once
// The resolver auto-phasing of one axis as the module runs it: a fixed
// sequence of steps on the module's clock, started, finished and aborted by
// commands, with the torque it applies on the way and the result it leaves.
//
// Steps: 1 stop axis, 2 wait for standstill, 3 set the phasing parameters and
// enable, 4 ramp the torque up, 5 hold it until the finish command (30 s at
// most), 6 ramp it down, 7 disable, 8 restore the axis parameters; then the
// run has ended (step 9). State 0 while it runs, 1 when it ended with a
// measured offset, 2 when it was aborted or the axis failed, 3 on the time-out
// in step 5; the result is the error index of that end.

#include "platform/user/clock.h"

#include <cstdint>

namespace korvane::sim::vok {

using platform::Nanoseconds;

class AutoPhasing {
public:
    enum Command : int32_t { Abort = 0, Start = 1, Finish = 2 };
    enum Result : int32_t { NoError = 0, Terminated = 1, AxisFault = 2, TimeOut = 3 };

    static constexpr int32_t kDoneStep = 9;
    static constexpr Nanoseconds kFinishTimeOut = std::chrono::seconds(30);
    // The torque held in step 5, tenths of Nm, and the load levels it gives (tenths of a percent).
    static constexpr int32_t kTorque = 80;
    static constexpr int32_t kMotorLoad = 320;
    static constexpr int32_t kDriveLoad = 210;

    // How long a step takes (step 5: until the finish command or the time-out).
    static Nanoseconds stepTime(int32_t step);

    explicit AutoPhasing(int32_t measuredOffset = 0) : measuredOffset_(measuredOffset) {}

    // A command written at `now`; `axisFault` while the axis has an error.
    // Start only from rest, finish only in step 5, abort while running.
    void command(int32_t command, Nanoseconds now, bool axisFault);
    // Runs the sequence up to `now`; an axis error ends a running sequence.
    void advance(Nanoseconds now, bool axisFault);
    // Back to rest with nothing measured (power-on, reset).
    void reset();

    bool running() const { return step_ >= 1 && step_ < kDoneStep; }
    int32_t state() const { return state_; }
    int32_t step() const { return step_; }
    int32_t result() const { return result_; }
    int32_t offset() const { return offset_; }
    // What the axis shows meanwhile: torque (tenths of Nm) and load levels.
    int32_t torque() const { return torque_; }
    int32_t motorLoad() const { return torque_ * kMotorLoad / kTorque; }
    int32_t driveLoad() const { return torque_ * kDriveLoad / kTorque; }

private:
    void enter(int32_t step, Nanoseconds at);
    // Ends through steps 7 and 8 with this state and result.
    void stopAt(Nanoseconds at, int32_t state, int32_t result);
    void updateTorque(Nanoseconds now);

    int32_t measuredOffset_;
    int32_t state_ = 0;
    int32_t step_ = 0;
    int32_t result_ = NoError;
    int32_t offset_ = 0;
    int32_t torque_ = 0;
    // The end the run is heading for once step 8 is over.
    int32_t endState_ = 1;
    int32_t endResult_ = NoError;
    Nanoseconds stepStart_{0};
    // The torque when step 6 began (ramps down from there).
    int32_t rampFrom_ = 0;
};

} // namespace korvane::sim::vok
