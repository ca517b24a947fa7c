/*
 * Steps a timed sequence forward whenever it is called; it has no timer of its own. command and
 * advance both take the current time and first bring the steps up to it. A run that stops early
 * notes its end state and result, passes through steps 7 and 8 like any other, and publishes them
 * only when step 8 is over.
 */
#include "sim/module/auto_phasing.h"

namespace korvane::sim::vok {

using namespace std::chrono_literals;

Nanoseconds AutoPhasing::stepTime(int32_t step)
{
    switch (step) {
    case 1: return 100ms;    // stop the axis, motor off
    case 2: return 500ms;    // wait for standstill
    case 3: return 200ms;    // phasing parameters, enable
    case 4: return 1000ms;   // torque ramp up
    case 5: return kFinishTimeOut;
    case 6: return 1000ms;   // torque ramp down
    case 7: return 100ms;    // disable
    case 8: return 200ms;    // restore the axis parameters
    default: return 0ms;
    }
}

void AutoPhasing::command(int32_t command, Nanoseconds now, bool axisFault)
{
    // Catching up first means the command meets the step that is due now: a Finish that comes
    // after the time-out finds step 6 and does nothing.
    advance(now, axisFault);
    // Every command clears the done flag: the state reads 0 right after it.
    state_ = 0;
    switch (command) {
    case Start:
        if (running())
            return;
        result_ = NoError;
        offset_ = 0;
        endState_ = 1;
        endResult_ = NoError;
        enter(1, now);
        if (axisFault)
            stopAt(now, 2, AxisFault);
        return;
    case Finish:
        if (step_ == 5) {
            rampFrom_ = torque_;
            enter(6, now);
        }
        return;
    case Abort:
        if (running())
            stopAt(now, 2, Terminated);
        return;
    default:
        return;
    }
}

void AutoPhasing::advance(Nanoseconds now, bool axisFault)
{
    while (running()) {
        // Steps 7 and 8 are exempt: with a lasting fault, stopAt would otherwise enter step 7
        // again and again and this loop would not end.
        if (axisFault && step_ < 7) {
            stopAt(now, 2, AxisFault);
            continue;
        }
        // Each step starts at the planned end of the one before, not at the time of the call, so
        // late calls add no drift. An advance 700 ms after the start lands in step 3, which began
        // at 600 ms.
        const Nanoseconds end = stepStart_ + stepTime(step_);
        if (end > now)
            break;
        switch (step_) {
        case 5:
            endState_ = 3;
            endResult_ = TimeOut;
            rampFrom_ = torque_;
            enter(6, end);
            break;
        case 8:
            step_ = kDoneStep;
            state_ = endState_;
            result_ = endResult_;
            offset_ = endState_ == 1 ? measuredOffset_ : 0;
            break;
        default:
            if (step_ == 4)
                torque_ = kTorque;
            if (step_ == 6)
                torque_ = 0;
            enter(step_ + 1, end);
            break;
        }
    }
    updateTorque(now);
}

void AutoPhasing::reset()
{
    state_ = 0;
    step_ = 0;
    result_ = NoError;
    offset_ = 0;
    torque_ = 0;
}

void AutoPhasing::enter(int32_t step, Nanoseconds at)
{
    step_ = step;
    stepStart_ = at;
}

void AutoPhasing::stopAt(Nanoseconds at, int32_t state, int32_t result)
{
    endState_ = state;
    endResult_ = result;
    // Disabling the axis drops its torque at once.
    torque_ = 0;
    enter(7, at);
}

void AutoPhasing::updateTorque(Nanoseconds now)
{
    // The clamp keeps the ramp within its ends; 250 ms into step 4 the torque is 80 * 0.25 = 20.
    const auto elapsed = [&] {
        const double part = double((now - stepStart_).count()) / double(stepTime(step_).count());
        return part < 0 ? 0.0 : part > 1 ? 1.0 : part;
    };
    if (step_ == 4)
        torque_ = int32_t(kTorque * elapsed());
    else if (step_ == 6)
        torque_ = int32_t(rampFrom_ * (1.0 - elapsed()));
}

} // namespace korvane::sim::vok
