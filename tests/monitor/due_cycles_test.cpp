/*
 * Drives periodic callbacks with times the tests choose, so no clock or waiting is involved. A
 * callback is added for a key, started with a period and a start time, and run by runDue once the
 * period has passed; ran reports a run made elsewhere. The tests take one cycle through early, due
 * and late polls, then change the cycles from within a callback, then let a callback throw.
 */
#include "monitor/due_cycles.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <vector>

namespace korvane::test {
namespace {

using monitor::DueCycles;

TEST(DueCyclesTest, ACycleRunsOnceAPeriodCountedFromItsLastRun)
{
    DueCycles cycles;
    std::vector<double> runs;
    double now = 0.0;
    // The callback reads now by reference, and now is assigned in the argument of runDue, so the
    // new time is in place before the callback records it.
    const DueCycles::Key key = cycles.add([&] { runs.push_back(now); });
    cycles.runDue(now = 5.0);
    EXPECT_TRUE(runs.empty()) << "not started";

    cycles.start(key, 0.25, now = 10.0);
    struct Step {
        double now;
        bool ownTimer;   // the cycle's own timer ran it instead of the poll
        bool runs;
    };
    // Eighths are exact in a double, so 10.0 + 0.25 meets 10.25 without rounding. The late run at
    // 11.625 moves the next to 11.875; counted on from 10.75, 11.75 would have been due.
    const Step steps[] = {
        {10.125, false, false},  // before its period
        {10.25, false, true},    // due
        {10.25, false, false},   // ran already
        {10.375, false, false},
        {10.5, true, false},     // its own timer ran it
        {10.625, false, false},  // a period after that run, not after the one before
        {10.75, false, true},
        {11.625, false, true},   // late: runs once, not once per missed period
        {11.75, false, false},
        {11.875, false, true},   // a period after the late run
    };
    for (const Step& step : steps) {
        const std::size_t before = runs.size();
        now = step.now;
        if (step.ownTimer)
            cycles.ran(key, now);
        else
            cycles.runDue(now);
        EXPECT_EQ(runs.size() - before, step.runs ? 1u : 0u) << "at " << step.now;
    }

    cycles.stop(key);
    cycles.runDue(now = 20.0);
    EXPECT_EQ(runs.back(), 11.875) << "a stopped cycle does not run";
    cycles.start(key, 0.25, now);
    cycles.remove(key);
    cycles.runDue(now = 30.0);
    EXPECT_EQ(runs.back(), 11.875) << "a removed cycle does not run";
}

TEST(DueCyclesTest, ARunMayChangeTheCyclesAndACallFromWithinARunDoesNothing)
{
    DueCycles cycles;
    std::vector<int> order;
    DueCycles::Key second = -1;
    DueCycles::Key third = -1;
    const DueCycles::Key first = cycles.add([&] {
        order.push_back(1);
        // At 100.0 all three cycles would be due, so a nested call that ran anything would add to
        // order.
        cycles.runDue(100.0);   // from within a run
        cycles.remove(second);
        cycles.stop(third);
    });
    second = cycles.add([&] { order.push_back(2); });
    third = cycles.add([&] { order.push_back(3); });
    for (const DueCycles::Key key : {first, second, third})
        cycles.start(key, 1.0, 0.0);
    cycles.runDue(1.0);
    EXPECT_EQ(order, std::vector<int>{1});

    cycles.start(third, 1.0, 1.0);
    cycles.runDue(2.0);
    EXPECT_EQ(order, (std::vector<int>{1, 1})) << "the first stopped the third again";
}

TEST(DueCyclesTest, ARunThatThrowsLeavesTheCyclesWorking)
{
    DueCycles cycles;
    int runs = 0;
    const DueCycles::Key key = cycles.add([&] {
        if (++runs == 1)
            throw std::runtime_error("the adapter went away");
    });
    cycles.start(key, 1.0, 0.0);
    EXPECT_THROW(cycles.runDue(1.0), std::runtime_error);
    // If the throw left runDue counting itself as still running, this call would do nothing and
    // runs would stay at 1.
    cycles.runDue(2.0);
    EXPECT_EQ(runs, 2);
}

} // namespace
} // namespace korvane::test
