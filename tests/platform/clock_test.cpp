/*
 * Exercises the platform clock in real time and in virtual time, which moves through explicit
 * advances or, on request, by jumping to a sleeper's deadline. Tests switch the mode through free
 * functions, so the fixture's destructor restores real time even after a failed assertion.
 */
#include "platform/user/clock.h"

#include <gtest/gtest.h>

#include <thread>

using namespace korvane::platform;
using namespace std::chrono_literals;

class ClockTest : public ::testing::Test {
protected:
    ~ClockTest() override { useRealClock(); }
};

TEST_F(ClockTest, RealClockIsMonotonic)
{
    const auto a = clockNow();
    sleepFor(2ms);
    const auto b = clockNow();
    EXPECT_GE(b - a, 2ms);
}

TEST_F(ClockTest, VirtualClockMovesOnlyWhenAdvanced)
{
    useVirtualClock(10s);
    EXPECT_EQ(clockNow(), 10s);
    advanceVirtualClock(500ms);
    EXPECT_EQ(clockNow(), 10500ms);
    EXPECT_DOUBLE_EQ(clockSeconds(), 10.5);
    advanceVirtualClock(-1s);
    EXPECT_EQ(clockNow(), 10500ms) << "the clock never runs backwards";
}

TEST_F(ClockTest, VirtualSleeperWakesWhenAnotherThreadAdvancesPastItsDeadline)
{
    useVirtualClock();
    bool woke = false;
    std::thread sleeper([&] {
        sleepUntil(7s);
        woke = true;
    });
    // The first advance leaves the sleeper short of its deadline; the second reaches 3 + 4 = 7s.
    advanceVirtualClock(3s);
    advanceVirtualClock(4s);
    sleeper.join();
    EXPECT_TRUE(woke);
    EXPECT_EQ(clockNow(), 7s);
}

TEST_F(ClockTest, AutoAdvanceJumpsToTheSleepersDeadline)
{
    useVirtualClock(0s, true);
    sleepFor(7s);
    EXPECT_EQ(clockNow(), 7s);
    sleepUntil(1s);
    EXPECT_EQ(clockNow(), 7s);
}
