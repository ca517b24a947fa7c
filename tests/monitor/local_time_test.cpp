/*
 * Checks the summer-time rule for day values and the conversion between local day values and the
 * device's seconds counter. Both tests build their times with local(), which turns a calendar date
 * into a day value through QDateTime. The expected numbers put standard time eight hours behind
 * the counter and summer time seven.
 */
#include "comm/dialogs/device_clock.h"
#include "shell/core/day_values.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

double local(int y, int mo, int d, int h, int mi, int s)
{
    return shell::DayValue(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}

TEST(LocalTimeTest, SummerTimeBoundariesOf2026)
{
    struct Case {
        const char* what;
        double t;
        bool summer;
    };
    // Both boundaries lie outside: summer time holds strictly between 2:00 on the first Sunday of
    // April and 1:00 on the last Sunday of October.
    const Case cases[] = {
        {"start, exactly", local(2026, 4, 5, 2, 0, 0), false},
        {"one second after the start", local(2026, 4, 5, 2, 0, 1), true},
        {"the Saturday before", local(2026, 4, 4, 12, 0, 0), false},
        {"one second before the end", local(2026, 10, 25, 0, 59, 59), true},
        {"end, exactly", local(2026, 10, 25, 1, 0, 0), false},
        {"the Sunday before the last of October", local(2026, 10, 18, 12, 0, 0), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::IsSummerTime(c.t), c.summer) << c.what;
}

TEST(LocalTimeTest, DeviceClockConversions)
{
    EXPECT_EQ(shell::DayValueToDateTime(comm::DeviceClockToLocal(0)), QDateTime(QDate(1969, 12, 31), QTime(16, 0)));
    // Summer: one hour less ahead than the standard-time value 1782936000.
    EXPECT_EQ(comm::LocalToDeviceClock(local(2026, 7, 1, 12, 0, 0)), 1782932400);
    EXPECT_EQ(shell::DayValueToDateTime(comm::DeviceClockToLocal(1782932400)),
              QDateTime(QDate(2026, 7, 1), QTime(12, 0)));
    // Winter: no correction either way.
    const auto winter = comm::LocalToDeviceClock(local(2026, 1, 15, 8, 30, 0));
    ASSERT_TRUE(winter.has_value());
    // 8:30 plus eight hours is 16:30, or 59400 seconds into the counter's day. The date itself is
    // checked by the way back below.
    EXPECT_EQ(*winter % 86400, (8 * 3600 + 30 * 60 + 8 * 3600) % 86400);
    EXPECT_EQ(shell::DayValueToDateTime(comm::DeviceClockToLocal(*winter)),
              QDateTime(QDate(2026, 1, 15), QTime(8, 30)));
}

} // namespace
} // namespace korvane::test
