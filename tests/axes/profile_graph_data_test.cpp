// The plot record of a profile built from its points: time axis, trace
// modes and full scales, for known profiles.

#include "axes/profile_graph_data.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

namespace korvane::axes {
namespace {

// A profile point reduced to the values the plot uses, in the order the tables below write them.
struct Point {
    std::int32_t position;
    std::int16_t velocity;
    std::int16_t torque;
    std::int16_t time;
};

// A point array: the header (its torque scale and time), the points and a
// spare whose values would show if anything read it.
ProfilePoints profile(std::int16_t torqueScale, const std::vector<Point>& points, std::int16_t headerTime = 0)
{
    ProfilePoints list;
    // The last index is one more than the number of points: index 0 is the header, the points
    // follow from 1, and the spare closes the list.
    list.resize(static_cast<int>(points.size()) + 1);
    list[0].Torque = torqueScale;
    list[0].Time = headerTime;
    for (size_t i = 0; i < points.size(); ++i) {
        ProfilePoint& p = list[static_cast<int>(i) + 1];
        p.Position = points[i].position;
        p.Velocity = points[i].velocity;
        p.Torque = points[i].torque;
        p.Time = points[i].time;
    }
    ProfilePoint& spare = list[lastIndex(list)];
    // The position, velocity and torque are the most negative their types hold, so reading them
    // would alter a mode or full scale. The time 999 does show up in one case, a backward profile
    // without points.
    spare = {std::numeric_limits<std::int32_t>::min(), -32768, 0, -32768, 999};
    return list;
}

// One profile and the record expected from it. The direction is passed in as given; build is not
// expected to work it out from the times.
struct Case {
    const char* name;
    ProfilePoints points;
    bool backward;
    // Forward it is the time just before the spare, backward the time at index 1. Without points
    // those places are the header and the spare, which explains 77 and 999 below.
    double timeMax;
    std::array<std::int16_t, 3> modes;     // angle, velocity, torque
    // In thousandths of the shown unit: a position of 131072 is two turns, 720 degrees, so 720000.
    // Torque is the header's scale / 10 * value / 32768, also times 1000.
    std::array<double, 3> fullScales;
};

TEST(ProfileGraphs, BuildsTheTimeAxisModesAndFullScalesOfKnownProfiles)
{
    // A trace is bipolar only if its values lie on both sides of zero, and its full scale then
    // comes from the larger magnitude: -32768 and 16384 give 180000. With one sign the extreme
    // keeps it: torque -16384 at scale 50 gives 5 * -0.5 * 1000 = -2500. A negative scale also
    // turns the sign, as with -20. The far positions need arithmetic wider than 32 bits, since (1
    // << 30) * 360 does not fit.
    const std::vector<Case> cases = {
        {"forward, points at 0, 100 and 250 ms",
         profile(100, {{0, 0, 0, 0}, {65536, 1000, 16384, 100}, {131072, 500, 32767, 250}}), false, 250,
         {TraceUnipolar, TraceUnipolar, TraceUnipolar},
         {720000, 1000000, 100.0 * 32767 / 10 / 32768 * 1000}},
        {"backward, points at 250, 100 and 0 ms",
         profile(100, {{131072, 500, 32767, 250}, {65536, 1000, 16384, 100}, {0, 0, 0, 0}}), true, 250,
         {TraceUnipolar, TraceUnipolar, TraceUnipolar},
         {720000, 1000000, 100.0 * 32767 / 10 / 32768 * 1000}},
        {"one point", profile(10, {{16384, 3, 0, 40}}), false, 40, {TraceUnipolar, TraceUnipolar, TraceUnipolar},
         {90000, 3000, 0}},
        {"one point, backward", profile(10, {{16384, 3, 0, 40}}), true, 40,
         {TraceUnipolar, TraceUnipolar, TraceUnipolar}, {90000, 3000, 0}},
        {"header and spare alone, forward: the header's time", profile(10, {}, 77), false, 77,
         {TraceUnipolar, TraceUnipolar, TraceUnipolar}, {0, 0, 0}},
        {"header and spare alone, backward: the spare's time", profile(10, {}, 77), true, 999,
         {TraceUnipolar, TraceUnipolar, TraceUnipolar}, {0, 0, 0}},
        {"positions all zero", profile(10, {{0, 5, 0, 10}, {0, 7, 0, 20}}), false, 20,
         {TraceUnipolar, TraceUnipolar, TraceUnipolar}, {0, 7000, 0}},
        {"torques zero or negative: the smallest, negative",
         profile(50, {{0, 0, -16384, 10}, {0, 0, 0, 20}, {0, 0, -8192, 30}}), false, 30,
         {TraceUnipolar, TraceUnipolar, TraceUnipolar}, {0, 0, -2500}},
        {"velocities both ways, the larger above",
         profile(10, {{0, -500, 0, 10}, {0, 1000, 0, 20}}), false, 20, {TraceUnipolar, TraceBipolar, TraceUnipolar},
         {0, 1000000, 0}},
        {"positions both ways, the larger below",
         profile(10, {{-32768, 0, 0, 10}, {16384, 0, 0, 20}}), false, 20, {TraceBipolar, TraceUnipolar, TraceUnipolar},
         {180000, 0, 0}},
        {"torques both ways of equal size", profile(-20, {{0, 0, 32767, 10}, {0, 0, -32767, 20}}), false, 20,
         {TraceUnipolar, TraceUnipolar, TraceBipolar}, {0, 0, -20.0 * 32767 / 10 / 32768 * 1000}},
        {"far positions stay exact", profile(10, {{1 << 30, 0, 0, 10}}), false, 10,
         {TraceUnipolar, TraceUnipolar, TraceUnipolar}, {(1 << 30) * 360.0 / 65536 * 1000, 0, 0}},
        {"the most negative position", profile(10, {{std::numeric_limits<std::int32_t>::min(), 0, 0, 10}}), false, 10,
         {TraceUnipolar, TraceUnipolar, TraceUnipolar}, {-2147483648.0 * 360 / 65536 * 1000, 0, 0}},
        {"full torque on a large scale", profile(32767, {{0, 0, -32768, 10}}), false, 10,
         {TraceUnipolar, TraceUnipolar, TraceUnipolar}, {0, 0, -32767.0 / 10 * 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileGraphs graphs;
        ASSERT_TRUE(graphs.build(2, 3, c.points, c.backward));
        const ProfileGraphData& r = graphs.record(2, 3);
        EXPECT_EQ(r.TimeMin, 0);
        EXPECT_EQ(r.TimeMax, c.timeMax);
        EXPECT_EQ(r.Subdivisions, 10);
        for (int t = 0; t < 3; ++t) {
            EXPECT_EQ(r.Traces[t].Mode, c.modes[t]) << t;
            // Allows for rounding in the last digits, as the torque scales come from several
            // multiplications and divisions whose order may differ.
            EXPECT_DOUBLE_EQ(r.Traces[t].FullScale, c.fullScales[t]) << t;
        }
    }
}

// What the graph window set stays, but for the modes and full scales.
TEST(ProfileGraphs, BuildingAgainOverwritesOnlyTheBuildsFields)
{
    ProfileGraphs graphs;
    // The reference is taken before the build and read after it, so the record has to stay in
    // place while it is filled.
    ProfileGraphData& r = graphs.record(1, 0);
    for (ProfileTrace& t : r.Traces)
        t = {QStringLiteral("Velocity"), QStringLiteral("rpm"), 0x00FF00, TraceOff, 1234};
    r.Zoomed = 1;
    r.TimeMin = -5;
    // Velocities -100 and 50 lie on both sides of zero, so the trace that was off becomes bipolar
    // with 100 * 1000 as its full scale. The zero positions make the angle unipolar.
    ASSERT_TRUE(graphs.build(1, 0, profile(10, {{0, -100, 0, 10}, {0, 50, 0, 20}}), false));
    EXPECT_EQ(r.TimeMin, 0);
    EXPECT_EQ(r.Zoomed, 1);
    EXPECT_EQ(r.Traces[AngleTrace].Mode, TraceUnipolar);
    EXPECT_EQ(r.Traces[VelocityTrace].Mode, TraceBipolar);
    EXPECT_EQ(r.Traces[VelocityTrace].FullScale, 100000);
    for (const ProfileTrace& t : r.Traces) {
        EXPECT_EQ(t.Caption, QStringLiteral("Velocity"));
        EXPECT_EQ(t.Unit, QStringLiteral("rpm"));
        EXPECT_EQ(t.Colour, 0x00FF00);
    }
    // The build fills the angle, velocity and torque traces; the last two keep even their mode and
    // full scale.
    for (int unused : {3, 4}) {
        EXPECT_EQ(r.Traces[unused].Mode, TraceOff);
        EXPECT_EQ(r.Traces[unused].FullScale, 1234);
    }
    // Other records are not touched.
    EXPECT_EQ(graphs.record(1, 1).Subdivisions, 0);
    EXPECT_EQ(graphs.record(0, 0).Subdivisions, 0);
}

TEST(ProfileGraphs, AHeaderAloneBuildsNothing)
{
    ProfileGraphs graphs;
    ProfileGraphData& r = graphs.record(0, 2);
    r.TimeMax = 40;
    r.Subdivisions = 4;
    r.Traces[TorqueTrace] = {QString(), QString(), 0, TraceBipolar, 7};
    // A fresh list has a header but no spare, unlike the cases with header and spare above, which
    // do build. The old values in the record show that the refusal comes before any write.
    ProfilePoints headerOnly;
    headerOnly[0].Time = 300;
    headerOnly[0].Torque = 10;
    EXPECT_FALSE(graphs.build(0, 2, headerOnly, false));
    EXPECT_EQ(r.TimeMax, 40);
    EXPECT_EQ(r.Subdivisions, 4);
    EXPECT_EQ(r.Traces[TorqueTrace].Mode, TraceBipolar);
    EXPECT_EQ(r.Traces[TorqueTrace].FullScale, 7);
    // Nothing was assigned to this trace, so it shows the mode a new record starts with.
    EXPECT_EQ(r.Traces[AngleTrace].Mode, TraceOff);
}

TEST(ProfileGraphs, RecordsOfAxes0To3AndProfiles0To4)
{
    ProfileGraphs graphs;
    graphs.record(3, 4).TimeMax = 1;
    EXPECT_EQ(graphs.record(3, 4).TimeMax, 1);
    // The limits are exclusive and each is exceeded alone, so that neither index can spill over
    // into another axis's record unnoticed.
    EXPECT_THROW(graphs.record(4, 0), std::out_of_range);
    EXPECT_THROW(graphs.record(0, 5), std::out_of_range);
}

} // namespace
} // namespace korvane::axes
