// One axis on its own: friction, coasting and the load levels, period by period.

#include "sim/module/axis_dynamics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace korvane::test {
namespace {

using namespace sim::vok;

constexpr double kFullTorque = 409.6;
constexpr double kRpmPerRadPerSecond = 60.0 / (2 * std::numbers::pi);

AxisTuning tuning()
{
    AxisTuning t;
    t.fullTorque = kFullTorque;
    t.pGain = 10;
    t.iGain = 5;
    return t;
}

// The set value is a fraction of the full torque, so 0.05 asks for 0.05 * 409.6 = 20.48 Nm.
AxisCommand torqueCommand(double fraction)
{
    AxisCommand c;
    c.enable = true;
    c.control = AxisControl::Torque;
    c.setValue = fraction;
    return c;
}

// Periods in a stretch of time.
int periods(std::chrono::milliseconds time) { return int(time / AxisDynamics::kPeriod); }

TEST(AxisDynamics, AStandingAxisMovesOnlyWhenTheTorqueOvercomesFriction)
{
    const AxisMechanics m;
    // 2.0 Nm still leaves the axis standing; the sign of the torque must make no difference to
    // when it moves.
    const struct {
        double torque; // Nm
        bool moves;
    } cases[] = {{1.9, false}, {-1.9, false}, {2.0, false}, {12.0, true}, {-12.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.torque);
        AxisDynamics axis(m);
        axis.step(torqueCommand(c.torque / kFullTorque), tuning());
        EXPECT_NEAR(axis.torque(), c.torque, 1e-9);
        if (!c.moves) {
            EXPECT_EQ(axis.velocity(), 0.0);
            continue;
        }
        const double dt = std::chrono::duration<double>(AxisDynamics::kPeriod).count();
        // From rest, one period adds the net torque over the inertia, times the period. Friction
        // reduces the magnitude whatever the direction, so the sign is put back afterwards.
        const double expected = (std::abs(c.torque) - m.friction) / m.inertia * kRpmPerRadPerSecond * dt;
        EXPECT_NEAR(axis.velocity(), std::copysign(expected, c.torque), 1e-9);
    }
}

TEST(AxisDynamics, ACoastingAxisStopsAndStaysAtRest)
{
    AxisDynamics axis{AxisMechanics{}};
    for (int i = 0; i < periods(std::chrono::milliseconds(200)); ++i)
        axis.step(torqueCommand(0.05), tuning());
    // Without real speed at this point the coasting below would prove nothing.
    ASSERT_GT(axis.velocity(), 100.0);
    const AxisCommand off;
    // Follows the minimum over every period, since a brief swing below zero would no longer show
    // in the final velocity.
    double lowest = axis.velocity();
    for (int i = 0; i < periods(std::chrono::milliseconds(5000)); ++i) {
        axis.step(off, tuning());
        lowest = std::min(lowest, axis.velocity());
    }
    EXPECT_EQ(lowest, 0.0) << "friction never turns the axis round";
    EXPECT_EQ(axis.velocity(), 0.0);
    EXPECT_EQ(axis.torque(), 0.0);
    const int32_t position = axis.position();
    axis.step(off, tuning());
    EXPECT_EQ(axis.position(), position);
}

TEST(AxisDynamics, LoadLevelsFilterTheSquaredTorqueRatio)
{
    // 50 Nm is twice a nominal 25 Nm and 8.06 A of 50 A; after one time
    // constant a level has come 1 - 1/e of the way to its target.
    const double rise = 1 - std::exp(-1.0);
    // The ratio 50 / 25 squared is 4, so the target is 4000 and the level after 10 s about 2528.
    const double motorTarget = 1000.0 * 4.0;
    // 50 Nm at 6.2 Nm per ampere is 8.06 A; (8.06 / 50) squared times 1000 gives about 26.
    const double driveTarget = 1000.0 * std::pow(50.0 / 6.2 / 50.0, 2);
    const struct {
        double motorScale;
        double driveScale;
        double motorLevel; // after 10 s, the motor's time constant
        // A scale of 2 quarters the motor level to about 632, too low for a stop. A scale of -1
        // gives the same level as 1 but no stop: the sign switches the stop off and only the
        // magnitude scales.
        bool stops;
    } cases[] = {
        {1.0, 1.0, motorTarget * rise, true},
        {2.0, 1.0, motorTarget / 4 * rise, false},
        {-1.0, 1.0, motorTarget * rise, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.motorScale);
        AxisTuning t = tuning();
        t.motorScale = c.motorScale;
        t.driveScale = c.driveScale;
        AxisMechanics m;
        m.nominalTorque = 25;
        AxisDynamics axis(m);
        bool stopped = false;
        for (int i = 0; i < periods(std::chrono::milliseconds(10000)); ++i) {
            axis.step(torqueCommand(50.0 / kFullTorque), t);
            // Collected over all periods, so an overload reported at any time counts. The level
            // expected afterwards is that of a full 10 s at constant torque, so the report itself
            // does not cut the torque here.
            stopped |= axis.overload() == AxisDynamics::Overload::Motor;
        }
        EXPECT_NEAR(axis.motorLoad(), c.motorLevel, 1.0);
        EXPECT_NEAR(axis.driveLoad(), driveTarget * (1 - std::exp(-5.0)), 1.0) << "five of its time constants";
        EXPECT_EQ(stopped, c.stops);
    }
}

} // namespace
} // namespace korvane::test
