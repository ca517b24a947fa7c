/*
 * Runs profiles through CheckProfile and SetProfileDirectionFlag, which both write to the list
 * they are given. The check settles the order of the points and the direction of travel, then
 * reports validity and the grid cell to mark. Index 0 is the header, whose Position is the end
 * position and whose Velocity carries the direction as its sign; the last index is a spare that is
 * no point. The tests therefore look at the changed list as well as at the returned result.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "axes/profile_check.h"
#include "profile_test_points.h"

namespace korvane::axes {
namespace {

using test::profileOf;

// The smallest allowed position is one above this: in the table below, point 1 at kMinPosition + 1
// passes and point 1 at kMinPosition is marked.
constexpr std::int32_t kMinPosition = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMaxPosition = std::numeric_limits<std::int32_t>::max();

std::vector<std::int32_t> positionsOf(const ProfilePoints& points)
{
    std::vector<std::int32_t> positions;
    // Starts after the header and stops before the spare, so a list without points gives an empty
    // vector.
    for (int i = 1; i < lastIndex(points); ++i)
        positions.push_back(points[i].Position);
    return positions;
}

TEST(ProfileCheck, TableOfProfiles)
{
    struct Case {
        const char* what;
        ProfilePoints points;
        bool valid;
        bool backward;
        int markRow;
        int markColumn;
        // Defaults to false so that only a row whose points get reversed has to name it.
        bool reordered = false;
    };
    // Marks are grid cells, not point indices. Running backward, row r shows point n - r, with n
    // the last index. For the times 40, 30, 35, 10, n is 5 and the fault lies between points 2 and
    // 3; the mark on row 3 is point 2. Running forward, row and point numbers are equal. Column 1
    // is the position and column 5 the time.
    const Case cases[] = {
        {"one point runs backward and fails; row 0 is not painted",
         profileOf(0, 0, {{100, 5}}), false, true, 0, 1},
        {"two points backward always fail on the row above the last",
         profileOf(0, 0, {{100, 20}, {200, 10}}), false, true, 1, 1},
        {"two points forward, end not below the first",
         profileOf(100, 7, {{100, 0}, {200, 10}}), true, false, 0, 0},
        {"two points forward, end below the first",
         profileOf(99, 7, {{100, 0}, {200, 10}}), false, false, 1, 1},
        {"falling positions are reversed; rising times then run backward",
         profileOf(0, 7, {{300, 0}, {200, 10}, {100, 20}}), true, true, 0, 0, true},
        {"equal neighbours pass",
         profileOf(100, 0, {{0, 0}, {100, 0}, {100, 10}}), true, false, 0, 0},
        {"forward end below the last point but one",
         profileOf(50, 0, {{0, 0}, {100, 10}, {200, 20}}), false, false, 2, 1},
        {"position and time error: the position error is marked",
         profileOf(1000, 0, {{0, 0}, {200, 10}, {100, 5}, {300, 30}}), false, false, 3, 1},
        {"time error forward",
         profileOf(1000, 0, {{0, 0}, {100, 20}, {200, 10}, {300, 30}}), false, false, 3, 5},
        {"time error backward is marked on the row that shows the point",
         profileOf(0, 0, {{0, 40}, {100, 30}, {200, 35}, {300, 10}}), false, true, 3, 5},
        {"backward end above the second point",
         profileOf(150, 0, {{0, 30}, {100, 20}, {200, 10}}), false, true, 2, 1},
        {"backward end not above the second point",
         profileOf(100, 0, {{0, 30}, {100, 20}, {200, 10}}), true, true, 0, 0},
        {"positions at the limits",
         profileOf(kMaxPosition, 0, {{kMinPosition + 1, 0}, {0, 5}, {kMaxPosition, 10}}), true, false, 0, 0},
        {"point 1 below -2147483647",
         profileOf(kMaxPosition, 0, {{kMinPosition, 0}, {0, 5}, {kMaxPosition, 10}}), false, false, 1, 1},
        {"the spare is never checked",
         profileOf(200, 0, {{0, 0}, {100, 10}, {200, 20}}, ProfilePoint{kMinPosition, 0, 0, 0, -32768}),
         true, false, 0, 0},
    };
    for (const Case& c : cases) {
        // The check reorders points and changes the header's sign, so it works on a copy and
        // c.points stays as the reference for the spare.
        ProfilePoints points = c.points;
        const ProfileCheckResult result = CheckProfile(points);
        EXPECT_TRUE(result.checked) << c.what;
        EXPECT_EQ(result.valid, c.valid) << c.what;
        EXPECT_EQ(result.backward, c.backward) << c.what;
        EXPECT_EQ(result.markRow, c.markRow) << c.what;
        EXPECT_EQ(result.markColumn, c.markColumn) << c.what;
        EXPECT_EQ(result.reordered, c.reordered) << c.what;
        // A velocity of 0 cannot carry a sign, so a backward profile is expected to be negative
        // only when its header value is not 0.
        EXPECT_EQ(points[0].Velocity < 0, c.backward && points[0].Velocity != 0) << c.what;
        EXPECT_EQ(points[lastIndex(points)], c.points[lastIndex(c.points)]) << c.what << ": spare touched";
    }
}

TEST(ProfileCheck, ReorderKeepsTheHeaderAndReversesThePoints)
{
    // Positions fall from 300 to 50, so the points are reversed. Their times then read 30, 20, 10,
    // 0, which is backward, and the header's 9 becomes -9.
    ProfilePoints points = profileOf(0, 9, {{300, 0}, {200, 10}, {100, 20}, {50, 30}});
    points[0].Torque = 150;
    const ProfileCheckResult result = CheckProfile(points);
    EXPECT_TRUE(result.reordered);
    EXPECT_EQ(positionsOf(points), (std::vector<std::int32_t>{50, 100, 200, 300}));
    // Whole points move, not just positions: the former last point, 50 with time 30, is now the
    // first.
    EXPECT_EQ(points[1].Time, 30);
    EXPECT_EQ(points[0].Torque, 150);
    EXPECT_EQ(points[0].Velocity, -9) << "reversed times run backward";
}

TEST(ProfileCheck, WithoutPointsNothingIsLookedAt)
{
    // Last index 0 is a header alone, and 1 is a header with its spare. Neither has a point, but
    // the header can be accessed in both.
    for (int last : {0, 1}) {
        ProfilePoints points;
        points.resize(last);
        points[0].Velocity = -4;
        const ProfileCheckResult result = CheckProfile(points);
        EXPECT_FALSE(result.checked);
        EXPECT_FALSE(result.valid);
        EXPECT_EQ(points[0].Velocity, -4) << "the direction is not touched";
    }
}

TEST(ProfileCheck, KsOfMinus32768)
{
    // Running forward needs a positive value, but 32768 does not fit into 16 bits, so the result
    // stops at 32767. Backward, -32768 already has the right sign and stays.
    ProfilePoints forward = profileOf(200, -32768, {{0, 0}, {100, 10}, {200, 20}});
    const ProfileCheckResult result = CheckProfile(forward);
    EXPECT_TRUE(result.valid);
    EXPECT_EQ(forward[0].Velocity, 32767);

    ProfilePoints backward = profileOf(0, -32768, {{0, 20}, {100, 10}, {200, 0}});
    EXPECT_TRUE(CheckProfile(backward).backward);
    EXPECT_EQ(backward[0].Velocity, -32768);
}

TEST(ProfileDirection, FromThePointTimes)
{
    // Only the first and last point times decide. A profile runs forward when the last time is
    // greater, as with 10 and 11; equal times and a single point count as backward, and no points
    // at all as forward.
    struct Case {
        ProfilePoints points;
        bool backward;
        std::int16_t ks;
    } const cases[] = {
        {profileOf(0, -7, {}), false, 7},
        {profileOf(0, -7, {}, ProfilePoint{0, 0, 0, 0, 5}), false, 7},   // the spare's time is no point's
        {profileOf(0, 7, {{0, 10}}), true, -7},
        {profileOf(0, 7, {{0, 10}, {0, 10}}), true, -7},
        {profileOf(0, -7, {{0, 10}, {0, 11}}), false, 7},
        {profileOf(0, 7, {{0, 11}, {0, 10}}), true, -7},
    };
    for (const Case& c : cases) {
        ProfilePoints points = c.points;
        EXPECT_EQ(SetProfileDirectionFlag(points), c.backward);
        EXPECT_EQ(points[0].Velocity, c.ks);
    }
}

} // namespace
} // namespace korvane::axes
