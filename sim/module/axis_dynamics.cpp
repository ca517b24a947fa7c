#include "sim/module/axis_dynamics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvane::sim::vok {
namespace {

constexpr double kRpmPerRadPerSecond = 60.0 / (2.0 * std::numbers::pi);
// Below this a load level shows as 0 and counts as cool.
constexpr double kCool = 0.01;
// A scale of 0 would make any torque an endless load.
constexpr double kMinScale = 0.01;

double sign(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }

// One period of a first-order filter with time constant `tau` towards `target`.
double filter(double level, double target, double dt, double tau)
{
    const double next = target + (level - target) * std::exp(-dt / tau);
    return next < kCool && target < kCool ? 0.0 : next;
}

} // namespace

void AxisDynamics::reset()
{
    *this = AxisDynamics(mechanics_);
}

bool AxisDynamics::atRest() const
{
    return velocity_ == 0.0 && torque_ == 0.0 && motorLoad_ == 0.0 && driveLoad_ == 0.0;
}

int32_t AxisDynamics::position() const
{
    const double counts = std::fmod(std::round(turns_ * kCountsPerTurn), 4294967296.0);
    return int32_t(uint32_t(int64_t(counts)));
}

void AxisDynamics::step(const AxisCommand& command, const AxisTuning& tuning)
{
    const double dt = std::chrono::duration<double>(kPeriod).count();
    torque_ = command.enable ? driveTorque(command, tuning, dt) : 0.0;
    if (!command.enable) {
        // A disabled drive forgets its loop: enabling again starts from the axis as it is.
        rampedSet_ = velocity_;
        integral_ = 0.0;
    }
    move(dt);
    heat(tuning, dt);
}

double AxisDynamics::driveTorque(const AxisCommand& command, const AxisTuning& tuning, double dt)
{
    const double limit = std::clamp(command.torqueLimit, 0.0, 1.0);
    if (command.control == AxisControl::Torque) {
        rampedSet_ = velocity_;
        integral_ = 0.0;
        return std::clamp(command.setValue, -limit, limit) * tuning.fullTorque;
    }
    const double target = command.control == AxisControl::Velocity ? command.setValue : 0.0;
    const double change = target - rampedSet_;
    const bool growing = sign(change) == sign(rampedSet_) || rampedSet_ == 0.0;
    const double rate = growing ? tuning.rampUp : tuning.rampDown;
    rampedSet_ = rate > 0.0 ? rampedSet_ + std::clamp(change, -rate * dt, rate * dt) : target;

    const double error = rampedSet_ - velocity_;
    const double kp = tuning.pGain * kProportionalStep;
    const double ki = tuning.iGain * kIntegralStep;
    // The integral never holds more than the limit allows (no wind-up).
    integral_ = std::clamp(integral_ + ki * error * dt, -limit, limit);
    return std::clamp(kp * error + integral_, -limit, limit) * tuning.fullTorque;
}

void AxisDynamics::move(double dt)
{
    const double driving = torque_ - mechanics_.damping * velocity_;
    const double gain = dt / mechanics_.inertia * kRpmPerRadPerSecond; // rpm per Nm in one period
    if (velocity_ == 0.0) {
        // Standing still, friction holds the axis until the torque overcomes it.
        if (std::abs(driving) <= mechanics_.friction)
            return;
        velocity_ = (driving - sign(driving) * mechanics_.friction) * gain;
    } else {
        const double before = velocity_;
        velocity_ += (driving - sign(before) * mechanics_.friction) * gain;
        // Friction stops the axis; it never turns it round.
        if (sign(velocity_) != sign(before) && std::abs(torque_) <= mechanics_.friction)
            velocity_ = 0.0;
    }
    turns_ += velocity_ / 60.0 * dt;
}

void AxisDynamics::heat(const AxisTuning& tuning, double dt)
{
    const double current = mechanics_.torqueConstant > 0 ? torque_ / mechanics_.torqueConstant : 0.0;
    const double motorRatio = torque_ / (mechanics_.nominalTorque * std::max(std::abs(tuning.motorScale), kMinScale));
    const double driveRatio = current / (mechanics_.nominalCurrent * std::max(std::abs(tuning.driveScale), kMinScale));
    motorLoad_ = filter(motorLoad_, kLoadLimit * motorRatio * motorRatio, dt, kMotorLoadTime);
    driveLoad_ = filter(driveLoad_, kLoadLimit * driveRatio * driveRatio, dt, kDriveLoadTime);
    overload_ = Overload::None;
    if (tuning.motorScale > 0 && motorLoad_ > kLoadLimit)
        overload_ = Overload::Motor;
    else if (tuning.driveScale > 0 && driveLoad_ > kLoadLimit)
        overload_ = Overload::Drive;
}

} // namespace korvane::sim::vok
