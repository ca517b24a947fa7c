#include <QDate>

#include <limits>

#include <gtest/gtest.h>

#include "platform/user/clock.h"
#include "shell/core/day_values.h"
#include "shell/core/file_paths.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/program_state.h"
#include "support/test_environment.h"

namespace korvane::shell {
namespace {

// The fraction of the value is the time of day: 02:01 adds 2/24 + 1/1440, about 0.08403 of a day.
double dateValue(int year, int month, int day, double hours = 0.0, double minutes = 0.0)
{
    return DayValue(QDate(year, month, day))
        + hours / 24.0 + minutes / 1440.0;
}

// Both switches are pinned from either side. Summer time starts just after 02:00 on the first
// Sunday of April, so 02:00 itself is still false; it ends at 01:00 on the last Sunday of October,
// so 00:59:59 is still true.
TEST(IsSummerTimeTest, Table)
{
    struct Case {
        double t;
        bool expected;
        const char* what;
    };
    const Case cases[] = {
        {dateValue(2024, 4, 7, 2), false, "first Sunday of April 02:00 exactly"},
        {dateValue(2024, 4, 7, 2, 1), true, "a minute later"},
        {dateValue(2024, 3, 31, 12), false, "last Sunday of March"},
        {dateValue(2024, 10, 27, 0, 59), true, "last Sunday of October 00:59"},
        {dateValue(2024, 10, 27, 1), false, "last Sunday of October 01:00 exactly"},
        {dateValue(2024, 7, 1), true, "July"},
        {dateValue(2024, 12, 24), false, "December"},
        {dateValue(2018, 4, 1, 3), true, "April 1 is itself a Sunday"},
        {dateValue(2018, 4, 1, 1), false, "before 02:00 on that Sunday"},
        {dateValue(2021, 10, 31, 0, 30), true, "October 31 is itself a Sunday"},
        {dateValue(2021, 10, 24, 12), true, "the Sunday before the last"},
        {dateValue(2026, 4, 5, 2), false, "2026: first Sunday of April 02:00 exactly"},
        {dateValue(2026, 4, 5, 2) + 1.0 / 86400, true, "2026: one second later"},
        {dateValue(2026, 10, 25, 1) - 1.0 / 86400, true, "2026: last Sunday of October 00:59:59"},
        {dateValue(2026, 10, 25, 1), false, "2026: last Sunday of October 01:00 exactly"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSummerTime(c.t), c.expected) << c.what;
}

// Far beyond the calendar's years the rule still answers, at once, by the
// 400-year cycle of weekdays and leap years (146097 days).
TEST(IsSummerTimeTest, AnyNumberIsAnsweredAtOnce)
{
    // 146097 needs 18 bits, so scaling it by a power of two loses nothing. Doubles of this size
    // lie 32 days apart, so adding a date can shift it by up to 16 days; the dates below stay in
    // their season either way.
    const double cycles = 146097.0 * 1099511627776.0;   // 2^40 cycles, exact
    struct Case {
        double t;
        bool expected;
        const char* what;
    };
    const Case cases[] = {
        {cycles + dateValue(2026, 7, 5), true, "a July day 2^40 cycles on"},
        {-cycles + dateValue(2026, 7, 5), true, "a July day 2^40 cycles back"},
        {cycles + dateValue(2026, 12, 5), false, "a December day 2^40 cycles on"},
        {cycles, false, "the origin's day 2^40 cycles on"},
        {9.3e18, false, "beyond 64-bit day counts, a 2 January"},
        {1.7976931348623157e308, true, "the largest double, a 30 June"},
        {-1.7976931348623157e308, true, "the lowest double, a 1 July"},
        {-1e300, true, "-1e300, a 25 October before the last Sunday"},
        {std::numeric_limits<double>::infinity(), false, "infinity"},
        {std::numeric_limits<double>::quiet_NaN(), false, "no number"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSummerTime(c.t), c.expected) << c.what;
}

class NeighbourServicesTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        resetProgramState();
        resetNeighbourServices();
    }
    void TearDown() override
    {
        resetNeighbourServices();
        resetProgramState();
        // The clock is switched by free functions, not by an object of the test, so a virtual
        // clock would carry over into later tests without this call.
        platform::useRealClock();
    }
};

TEST_F(NeighbourServicesTest, PollStandInRunsByForceOrInterval)
{
    platform::useVirtualClock();
    SharedState& s = shared();
    // The interval is 0.1 s. After the forced poll the clock moves on 50 ms, which is too soon,
    // then to 50 + 60 = 110 ms, which is enough. Online is set back to true by hand, so its fall
    // to false shows that a poll ran.
    s.Settings.RefreshTime = 0.1;
    s.Online = true;
    s.NodeState = 5;

    monitorServices().PollDevice(false);   // poll not enabled
    EXPECT_TRUE(s.Online);
    monitorServices().PollDevice(true);    // forced runs anyway
    EXPECT_FALSE(s.Online);
    EXPECT_EQ(s.NodeState, 255);

    s.PollEnabled = true;
    s.Online = true;
    platform::advanceVirtualClock(std::chrono::milliseconds(50));
    monitorServices().PollDevice(false);
    EXPECT_TRUE(s.Online) << "interval not yet passed";
    platform::advanceVirtualClock(std::chrono::milliseconds(60));
    monitorServices().PollDevice(false);
    EXPECT_FALSE(s.Online);
}

TEST_F(NeighbourServicesTest, RecorderStandInTakesOverThePath)
{
    recorderServices().LoadRecording("");
    EXPECT_TRUE(DirectoryOfPath(recorderServices().CurrentRecording()).isEmpty());
    recorderServices().LoadRecording("/data/rec/trace.rec");
    EXPECT_EQ(DirectoryOfPath(recorderServices().CurrentRecording()), "/data/rec/");
    EXPECT_EQ(FileNameOfPath(recorderServices().CurrentRecording()), "trace.rec");
}

} // namespace
} // namespace korvane::shell
