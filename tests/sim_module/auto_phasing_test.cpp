// The axes' resolver auto-phasing as the program sees it over SDO: the command
// in 0x2111 + 0x10 * axis sub 1, the state, step, error index and measured
// offset in subs 1 to 4, the torque in the axis's actual values; and the
// position objects bounded by the resolver poles.

#include "module_fixture.h"

#include <functional>

namespace korvane::test {
namespace {

using sim::vok::AutoPhasing;

// Neighbouring axes lie 0x10 apart, so axis 2 has its phasing object at 0x2131 and its actual
// values at 0x2130. Axes count from 0 here.
class AutoPhasingTest : public ModuleTest {
protected:
    static uint16_t phasing(int axis) { return uint16_t(0x2111 + 0x10 * axis); }
    static uint16_t actual(int axis) { return uint16_t(0x2110 + 0x10 * axis); }

    // Reads 0 both at rest and during a run, so only step() tells these apart. At the end it is 1
    // for success, 2 for an abort or axis error and 3 for a time-out.
    int32_t state(int axis = 0) { return int32_t(readValue(phasing(axis), 1)); }
    int32_t step(int axis = 0) { return int32_t(readValue(phasing(axis), 2)); }
    int32_t result(int axis = 0) { return int32_t(readValue(phasing(axis), 3)); }
    int32_t offset(int axis = 0) { return int32_t(readValue(phasing(axis), 4)); }
    int32_t torque(int axis = 0) { return int32_t(readValue(actual(axis), 5)); }
    // Writes the same sub-index that state() reads back. A failed ASSERT leaves only this helper,
    // not the test that called it.
    void command(int32_t c, int axis = 0) { ASSERT_EQ(writeValue(phasing(axis), 1, uint32_t(c)), 0u); }

    // Starts axis 0 and lets it reach step 5 (the hold until the finish command).
    void startAndHold()
    {
        command(AutoPhasing::Start);
        wait(2s);
        ASSERT_EQ(step(), 5);
    }
};
KORVANE_MODULE_PATHS(AutoPhasingTest);

TEST_P(AutoPhasingTest, ARunGoesThroughItsStepsAndEndsWithTheMeasuredOffset)
{
    start();
    EXPECT_EQ(step(), 0);
    command(AutoPhasing::Start);
    EXPECT_EQ(state(), 0) << "running";
    EXPECT_EQ(step(), 1);

    // Each check lies well inside its step (steps 1 to 4 end 100, 600, 800 and 1800 ms after the start).
    const struct {
        Nanoseconds wait;
        int32_t step;
    } timeline[] = {{300ms, 2}, {350ms, 3}, {500ms, 4}};
    // The waits add up: 300 ms lies in step 2 (100 to 600), 650 ms in step 3 (600 to 800) and 1150
    // ms in step 4 (800 to 1800).
    for (const auto& t : timeline) {
        wait(t.wait);
        EXPECT_EQ(step(), t.step);
        EXPECT_EQ(state(), 0);
    }
    // Taken 350 ms into step 4, so the torque must lie strictly between zero and its final value.
    const int32_t rising = torque();
    EXPECT_GT(rising, 0) << "the torque ramps up";
    EXPECT_LT(rising, AutoPhasing::kTorque);

    // Brings the run to 2150 ms, past the end of step 4, where the torque has reached its full
    // value and stays.
    wait(1s);
    EXPECT_EQ(step(), 5);
    EXPECT_EQ(torque(), AutoPhasing::kTorque);
    EXPECT_EQ(int32_t(readValue(actual(0), 6)), AutoPhasing::kMotorLoad);
    EXPECT_EQ(int32_t(readValue(actual(0), 7)), AutoPhasing::kDriveLoad);
    EXPECT_EQ(offset(), 0) << "nothing measured before the end";

    command(AutoPhasing::Finish);
    EXPECT_EQ(state(), 0) << "the finish command reads 0 at once";
    EXPECT_EQ(step(), 6);
    wait(400ms);
    const int32_t falling = torque();
    EXPECT_GT(falling, 0) << "the torque ramps down";
    EXPECT_LT(falling, AutoPhasing::kTorque);

    wait(1500ms);
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(step(), AutoPhasing::kDoneStep);
    EXPECT_EQ(result(), AutoPhasing::NoError);
    EXPECT_EQ(offset(), 1234);
    EXPECT_EQ(torque(), 0);
    EXPECT_EQ(readValue(actual(0), 6), 0u);

    // A new start clears the end at once.
    command(AutoPhasing::Start);
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(offset(), 0);
    EXPECT_EQ(step(), 1);
}

TEST_P(AutoPhasingTest, EndsWithoutAnOffset)
{
    const struct {
        const char* what;
        // Acts once the run holds in step 5; returns the time to wait for the end.
        std::function<Nanoseconds()> act;
        int32_t state;
        int32_t result;
    } cases[] = {
        {"time-out waiting for finish",
         [this] {
             // The hold began 1.8 s after the start and startAndHold() waited 2 s, so this wait
             // ends 29.2 s into the hold and the next one at 30.7 s. The limit counts from the
             // start of the hold: counted from the start of the run, it would have passed already
             // at 31 s.
             wait(29s);
             EXPECT_EQ(step(), 5) << "still waiting before the 30 s";
             wait(1500ms);
             EXPECT_EQ(step(), 6) << "ramps down after the 30 s";
             EXPECT_EQ(state(), 0);
             return Nanoseconds(2s);
         },
         3, AutoPhasing::TimeOut},
        {"abort",
         [this] {
             command(AutoPhasing::Abort);
             EXPECT_EQ(state(), 0);
             // Unlike a finish or a time-out, an abort skips the ramp of step 6, so the torque is
             // gone at once. The state still reads 0 until step 7 is over.
             EXPECT_EQ(step(), 7) << "disabled at once";
             EXPECT_EQ(torque(), 0);
             return Nanoseconds(500ms);
         },
         2, AutoPhasing::Terminated},
        {"axis error",
         [this] {
             module->setAxisErrorWord(0, 0x4);
             return Nanoseconds(500ms);
         },
         2, AutoPhasing::AxisFault},
    };
    // Each case gets its own start and stop, so no error word or result of one case reaches the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        startAndHold();
        wait(c.act());
        EXPECT_EQ(state(), c.state);
        EXPECT_EQ(step(), AutoPhasing::kDoneStep);
        EXPECT_EQ(result(), c.result);
        EXPECT_EQ(offset(), 0);
        EXPECT_EQ(torque(), 0);
        stop();
    }
}

TEST_P(AutoPhasingTest, CommandsOutOfTurnChangeNothingButTheDoneFlag)
{
    start();
    // Both commands are accepted by the write, which command() checks, but leave the axis at rest.
    command(AutoPhasing::Finish);   // at rest
    command(AutoPhasing::Abort);
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(state(), 0);

    command(AutoPhasing::Start);
    wait(300ms);
    command(AutoPhasing::Finish);   // step 2: no finish before the hold
    command(AutoPhasing::Start);    // already running: no restart
    // Now 650 ms after the first start, hence step 3. A restart at 300 ms would have left the run
    // only 350 ms old and still in step 2.
    wait(350ms);
    EXPECT_EQ(step(), 3) << "the run went on from its first start";
    // At 2050 ms the run holds in step 5, which also shows that the early finish command was not
    // remembered; it would have led on to step 6.
    wait(1400ms);
    EXPECT_EQ(step(), 5);
}

TEST_P(AutoPhasingTest, AnAxisInErrorEndsTheStartAtOnce)
{
    start();
    module->setAxisErrorWord(1, 0x1);
    wait(5ms);   // the emergency it sends
    command(AutoPhasing::Start, 1);
    // The run goes straight to the disabling step without any torque phase, and ends with the same
    // state and error as a fault during the hold.
    EXPECT_EQ(step(1), 7);
    wait(400ms);
    EXPECT_EQ(state(1), 2);
    EXPECT_EQ(result(1), AutoPhasing::AxisFault);
}

TEST_P(AutoPhasingTest, EachAxisPhasesOnItsOwnAndAResetStopsIt)
{
    start();
    command(AutoPhasing::Start, 2);
    wait(2s);
    EXPECT_EQ(step(2), 5);
    // The message counts axes from 1, the argument from 0: both mean the first axis.
    EXPECT_EQ(step(0), 0) << "axis 1 stays at rest";
    EXPECT_EQ(torque(0), 0);
    command(AutoPhasing::Finish, 2);
    wait(2s);
    EXPECT_EQ(state(2), 1);
    EXPECT_EQ(offset(2), 3456);

    command(AutoPhasing::Start, 0);
    // Stops inside step 4, while the torque is ramping, so the zeros read after the reset come
    // from the reset and not from a run that had yet to begin.
    wait(1200ms);
    nmt(0x81, 0);   // reset node
    // The module has to boot again before it can answer the reads below.
    wait(defaultConfig().bootTime + 10ms);
    EXPECT_EQ(step(0), 0);
    EXPECT_EQ(state(0), 0);
    EXPECT_EQ(torque(0), 0);
}

TEST_P(AutoPhasingTest, PositionObjectsStayWithinTheResolverPoles)
{
    // The bound is 2^31 divided by the pole pairs, less 1: 4 poles give 2^30 - 1 = 1073741823 and
    // 8 poles give 2^29 - 1 = 536870911. Sub 2 is bounded on both sides, while sub 3 also stops at
    // 0, so -5 reads back as 0. A value out of range is limited, not refused: the write still
    // returns 0.
    const struct {
        int poles;
        uint8_t sub;
        int32_t written;
        int32_t readBack;
    } cases[] = {
        {2, 0x02, 2147483647, 2147483647},  {2, 0x02, -2147483647, -2147483647},
        {4, 0x02, 2000000000, 1073741823},  {4, 0x02, -2000000000, -1073741823}, {4, 0x03, 1100000000, 1073741823},
        {4, 0x03, -5, 0},                   {8, 0x02, 600000000, 536870911},     {8, 0x03, 536870911, 536870911},
    };
    for (const auto& c : cases) {
        auto config = defaultConfig();
        config.resolverPoles = c.poles;
        start(config);
        EXPECT_EQ(readValue(0x2010, 0x10), uint32_t(c.poles));
        EXPECT_EQ(writeValue(0x2011, c.sub, uint32_t(c.written)), 0u);
        EXPECT_EQ(int32_t(readValue(0x2011, c.sub)), c.readBack) << c.poles << " poles, sub " << int(c.sub);
        stop();
    }
}

} // namespace
} // namespace korvane::test
