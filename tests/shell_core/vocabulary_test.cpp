// The shared vocabulary: device types, object keys, offered bit rates, the
// node-ID change rule and day values.
#include "shell/core/can_bit_rates.h"
#include "shell/core/day_values.h"
#include "shell/core/device_profiles.h"
#include "shell/core/object_key.h"
#include "shell/core/option_flags.h"

#include <gtest/gtest.h>

#include <limits>

namespace korvane::shell {
namespace {

TEST(Vocabulary, DeviceProfileFromTheLowWordOfTheType)
{
    // Only the low 16 bits count, and of the types here only 100 and 101 are known profiles:
    // 0x00020064 gives 100, while 0x00640000 has its 0x64 in the high word and gives 0.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0x00020064, 100}, {0x00000065, 101}, {0x7FFF0064, 100},
        {0x00000066, 0},   {0x00640000, 0},   {0x00020192, 0}, {0, 0},
    };
    for (const auto& [type, profile] : cases)
        EXPECT_EQ(DeviceProfileOf(type), profile) << std::hex << type;
}

TEST(Vocabulary, ObjectKeysOfChannelsAndAxes)
{
    EXPECT_EQ(channelOf(0x100800), 1);
    // The top byte holds the channel less one, so 0x01 means channel 2 and 0x0F channel 16.
    EXPECT_EQ(channelOf(0x01100800), 2);
    EXPECT_EQ(channelOf(0x0F2012FF), 16);
    EXPECT_EQ(axisKey(AxisSetKey, 0), 0x201000);
    EXPECT_EQ(axisKey(AxisSetKey, 2) + 0x11, 0x203011);
    // Each axis lies 0x1000 further on: 0x201202 + 0x1000 + 0x30 = 0x202232.
    EXPECT_EQ(axisKey(0x201202, 1) + 0x10 * 3, 0x202232);
    for (int axis = 0; axis < 4; ++axis)
        EXPECT_EQ(axisOfKey(axisKey(AxisSetKey, axis) + 0x1A, AxisSetKey), axis);
}

TEST(Vocabulary, OfferedRatesAndTheChangeRule)
{
    for (int rate : {1000, 800, 500, 250, 125, 50, 20, 10})
        EXPECT_TRUE(isOfferedBaudrate(rate)) << rate;
    for (int rate : {0, 100, 1, 400, -500})
        EXPECT_FALSE(isOfferedBaudrate(rate)) << rate;
    // Two conditions must hold: a known profile and the OptionIdChange bit. -1 has every bit set,
    // so with it only the profile decides.
    EXPECT_TRUE(changeParamEnabled(100, OptionIdChange));
    EXPECT_TRUE(changeParamEnabled(101, -1));
    EXPECT_FALSE(changeParamEnabled(0, -1));
    EXPECT_FALSE(changeParamEnabled(100, ~OptionIdChange));
}

TEST(Vocabulary, DayValuesCountFromTheLastDaysOf1899)
{
    EXPECT_EQ(DayValue(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(DayValue(QDate(1900, 1, 1)), 2.0);
    EXPECT_EQ(DayValue(QDate(1970, 1, 1)), 25569.0);
    EXPECT_EQ(DayValue(QDate(1899, 12, 29)), -1.0);
    EXPECT_DOUBLE_EQ(DayValue(QDateTime(QDate(2024, 2, 29), QTime(18, 0))), 45351.75);
    const QDateTime back = DayValueToDateTime(45351.75);
    EXPECT_EQ(back, QDateTime(QDate(2024, 2, 29), QTime(18, 0)));
    // The time of day counts forward from the start of the day even below zero: -0.25 is day -1
    // plus 0.75, hence 18:00 on the 29th.
    EXPECT_EQ(DayValueToDateTime(-0.25), QDateTime(QDate(1899, 12, 29), QTime(18, 0)));
}

TEST(Vocabulary, DayValuesBeyondTheDatedYearsHaveNoDate)
{
    // A billion days back still has a date; one day beyond that in either direction, an infinity
    // or not-a-number gives an invalid QDateTime.
    EXPECT_EQ(DayValueToDateTime(-1e9).date(), QDate(1899, 12, 30).addDays(-1000000000));
    for (const double t : {1e9 + 1, -1e9 - 1, 1e15, 1.7976931348623157e308, -1e300,
                           std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(DayValueToDateTime(t).isValid());
    }
}

} // namespace
} // namespace korvane::shell
