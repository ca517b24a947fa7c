#pragma once
// One axis of the module: a rigid rotor with Coulomb and viscous friction on
// a drive that makes torque (torque control) or follows a ramped velocity with
// a PI loop, and the two load levels that stop the drive when they run over.
//
// It moves in fixed control periods, so what an axis does depends only on its
// commands and on the time, never on how often someone looks at it.

#include "sim/module/module_config.h"

#include <cstdint>

namespace korvane::sim::vok {

using platform::Nanoseconds;

enum class AxisControl {
    Torque,   // set value: fraction of the full-scale torque
    Velocity, // set value: rpm, through the ramp and the velocity loop
    Hold,     // the velocity loop holds the axis still
};

// What the drive is told to do.
struct AxisCommand {
    bool enable = false;
    AxisControl control = AxisControl::Hold;
    double setValue = 0.0;
    double torqueLimit = 1.0; // fraction of the full-scale torque
};

// The drive's parameters as they stand.
struct AxisTuning {
    double fullTorque = 0.0;  // Nm of a 100 % torque
    int pGain = 0;            // velocity loop gains as the module holds them, 0..30
    int iGain = 0;
    double rampUp = 0.0;      // rpm/s while the set velocity grows in size; 0: no ramp
    double rampDown = 0.0;    // rpm/s while it shrinks
    double motorScale = 1.0;  // 100 % load is this times the nominal; negative: no stop
    double driveScale = 1.0;
};

class AxisDynamics {
public:
    static constexpr Nanoseconds kPeriod = std::chrono::microseconds(125);
    static constexpr double kCountsPerTurn = 65536.0;
    // The velocity loop: torque fraction per rpm of error and per rpm and second, per gain step.
    static constexpr double kProportionalStep = 1e-4;
    static constexpr double kIntegralStep = 3e-3;
    // Thermal time constants of motor and power section.
    static constexpr double kMotorLoadTime = 10.0; // s
    static constexpr double kDriveLoadTime = 2.0;  // s
    // A load level, in tenths of a percent, at which the drive stops.
    static constexpr double kLoadLimit = 1000.0;

    enum class Overload { None, Motor, Drive };

    explicit AxisDynamics(const AxisMechanics& mechanics) : mechanics_(mechanics) {}

    // One control period.
    void step(const AxisCommand& command, const AxisTuning& tuning);
    // Back at rest, cool and without a loop state (power-on).
    void reset();
    // Without torque the axis coasts down and cools: stepping it changes nothing any more.
    bool atRest() const;

    double velocity() const { return velocity_; }        // rpm
    int32_t position() const;                            // counts, 65536 a turn, wrapping
    double counts() const { return turns_ * kCountsPerTurn; }   // the same without wrapping
    double torque() const { return torque_; }            // Nm the drive makes
    double motorLoad() const { return motorLoad_; }      // tenths of a percent
    double driveLoad() const { return driveLoad_; }
    // Which load level ran over its limit in the last period.
    Overload overload() const { return overload_; }

private:
    double driveTorque(const AxisCommand& command, const AxisTuning& tuning, double dt);
    void move(double dt);
    void heat(const AxisTuning& tuning, double dt);

    AxisMechanics mechanics_;
    double velocity_ = 0.0;
    double turns_ = 0.0;
    double torque_ = 0.0;
    double rampedSet_ = 0.0;
    double integral_ = 0.0;
    double motorLoad_ = 0.0;
    double driveLoad_ = 0.0;
    Overload overload_ = Overload::None;
};

} // namespace korvane::sim::vok
