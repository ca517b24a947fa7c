/*
 * Checks the small helpers for the point array: the sign that carries the direction in a ks value,
 * the number of points, and the mapping from grid rows to points. The interest lies at the edges,
 * where 16 bits or an array without points would break a plain formula.
 */
#include <gtest/gtest.h>

#include <limits>

#include "axes/profile_points.h"

namespace korvane::axes {
namespace {

constexpr std::int16_t kMin = std::numeric_limits<std::int16_t>::min();
constexpr std::int16_t kMax = std::numeric_limits<std::int16_t>::max();

TEST(ProfilePoints, KsDirectionAtTheLimits)
{
    // The sign of the input is dropped and set anew from the direction. Forward, -32768 becomes
    // 32767 because 32768 does not fit 16 bits; backward it can stay as it is.
    struct Case {
        std::int16_t ks;
        bool backward;
        std::int16_t expected;
    } const cases[] = {
        {0, false, 0},       {0, true, 0},        {5, false, 5},       {5, true, -5},
        {-5, false, 5},      {-5, true, -5},      {kMax, false, kMax}, {kMax, true, -kMax},
        {kMin, true, kMin},  {kMin, false, kMax}, {-kMax, false, kMax},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ksWithDirection(c.ks, c.backward), c.expected) << c.ks << (c.backward ? " backward" : " forward");
    EXPECT_EQ(ksMagnitude(kMin), kMax);
    EXPECT_EQ(ksMagnitude(-1), 1);
}

TEST(ProfilePoints, SizesAndRowMapping)
{
    ProfilePoints points;
    EXPECT_EQ(lastIndex(points), 0);
    EXPECT_EQ(pointCount(points), 0);
    EXPECT_FALSE(holdsPoints(points));
    // The count is the last index less one, but not below zero: 0 and 1 both give no points, and 4
    // gives three.
    points.resize(1);
    EXPECT_EQ(pointCount(points), 0);
    EXPECT_FALSE(holdsPoints(points));
    points.resize(4);
    EXPECT_EQ(pointCount(points), 3);
    EXPECT_TRUE(holdsPoints(points));

    EXPECT_EQ(pointOfRow(1, 4, false), 1);
    EXPECT_EQ(pointOfRow(1, 4, true), 3);
    EXPECT_EQ(pointOfRow(3, 4, true), 1);
}

} // namespace
} // namespace korvane::axes
