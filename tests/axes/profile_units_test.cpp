/*
 * Pins the conversions between typed text and the integers of a profile point, in both directions.
 * The first two tests convert one column at a time, the third covers the two scaling values of the
 * point's header, and the last covers access to a field by column number. Input out of range gets
 * a different answer by function: zero, the nearest limit or an empty optional.
 */
#include <gtest/gtest.h>

#include <limits>

#include "axes/profile_units.h"

namespace korvane::axes {
namespace {

// A position has 65536 steps per 360, so 1 gives 182.04 and is stored as 182. A torque is a share
// of its scale, which counts tenths: 1 at scale 100 is a tenth of 32768, so 3276.8 becomes 3277. A
// result too wide for the column gives 0, not the nearest limit.
TEST(ProfileUnits, TextToStoredValue)
{
    struct Case {
        const char* text;
        int column;
        std::int16_t scale;
        std::int32_t expected;
    } const cases[] = {
        {"360", PositionColumn, 0, 65536},
        {"1", PositionColumn, 0, 182},
        {"-360", PositionColumn, 0, -65536},
        {"11796479.995", PositionColumn, 0, 2147483647},
        {"11796481", PositionColumn, 0, 0},              // beyond 32 bits
        {"-11796480", PositionColumn, 0, std::numeric_limits<std::int32_t>::min()},
        {"40000", VelocityColumn, 0, 0},                 // beyond 16 bits
        {"-32768", VelocityColumn, 0, -32768},
        {"32767.4", TimeColumn, 0, 32767},
        {"0.5", AccelerationColumn, 0, 0},               // halves to even
        {"1.5", AccelerationColumn, 0, 2},
        {"2.5", AccelerationColumn, 0, 2},
        {"abc", VelocityColumn, 0, 0},
        {"", TimeColumn, 0, 0},
        {"1", TorqueColumn, 100, 3277},
        {"1", TorqueColumn, 0, 0},                       // no scale
        {"-1", TorqueColumn, -32768, 10},
        {"0.916", TorqueColumn, 150, 2001},
        {"1000", TorqueColumn, 150, 0},                  // beyond 16 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(storedProfileValue(QString::fromLatin1(c.text), c.column, c.scale), c.expected)
            << '"' << c.text << "\" column " << c.column;
}

TEST(ProfileUnits, StoredValueToText)
{
    struct Case {
        std::int32_t value;
        int column;
        std::int16_t scale;
        const char* expected;
    } const cases[] = {
        {65536, PositionColumn, 0, "360.000"},
        {182, PositionColumn, 0, "1.000"},
        {std::numeric_limits<std::int32_t>::min(), PositionColumn, 0, "-11796480.000"},
        {std::numeric_limits<std::int32_t>::max(), PositionColumn, 0, "11796479.995"},
        {-32768, VelocityColumn, 0, "-32768"},
        {32767, TimeColumn, 0, "32767"},
        {2000, TorqueColumn, 150, "0.916"},
        {-32768, TorqueColumn, -32768, "3276.800"},
        {32767, TorqueColumn, 0, "0.000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shownProfileValue(c.value, c.column, c.scale), QString::fromLatin1(c.expected))
            << c.value << " column " << c.column;
}

TEST(ProfileUnits, HeaderFieldsAtTheirLimits)
{
    ProfilePoint header{std::numeric_limits<std::int32_t>::min(), -32768, -32768, -32768, -32768};
    EXPECT_EQ(endPositionText(header), "-11796480.000");
    // The sign is dropped, and 32768 has no 16-bit form, so the value must be widened before it is
    // negated.
    EXPECT_EQ(ksText(header), "32768.000");
    EXPECT_EQ(torqueScaleText(header), "-3276.800");
    header = {std::numeric_limits<std::int32_t>::max(), 32767, 32767, 32767, 32767};
    EXPECT_EQ(ksText(header), "32767.000");
    EXPECT_EQ(torqueScaleText(header), "3276.700");

    // Only the flag decides the sign; a minus in the text is ignored. Numbers too large stop at
    // 32767 instead of becoming 0.
    struct KsCase {
        const char* text;
        bool backward;
        std::int16_t expected;
    } const ks[] = {
        {"12", false, 12},  {"12", true, -12},    {"-12", false, 12},     {"12.5", false, 12},
        {"32767", true, -32767}, {"40000", false, 32767}, {"-1e30", true, -32767}, {"x", true, 0},
    };
    for (const KsCase& c : ks)
        EXPECT_EQ(ksFromText(QString::fromLatin1(c.text), c.backward), c.expected) << c.text;

    EXPECT_EQ(torqueScaleFromText("3276.7"), std::optional<std::int16_t>(32767));
    EXPECT_EQ(torqueScaleFromText("-3276.8"), std::optional<std::int16_t>(-32768));
    EXPECT_EQ(torqueScaleFromText("15"), std::optional<std::int16_t>(150));
    // This would be 32768 tenths, one more than 16 bits hold, and is refused rather than clamped.
    EXPECT_EQ(torqueScaleFromText("3276.8"), std::nullopt);
}

TEST(ProfileUnits, PointFieldsByColumn)
{
    ProfilePoint point;
    // A different value per column makes a swapped pair of fields show up.
    for (int column = 0; column < kProfileValueColumns; ++column)
        setPointField(point, column, -1 - column);
    EXPECT_EQ(point, (ProfilePoint{-1, -2, -3, -4, -5}));
    for (int column = 0; column < kProfileValueColumns; ++column)
        EXPECT_EQ(pointField(point, column), -1 - column);
}

} // namespace
} // namespace korvane::axes
