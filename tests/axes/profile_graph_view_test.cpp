// The profile graph without widgets: percentages, trace modes, the 100 %
// boxes, the view's scales, the trace pass and the cursors.

#include "axes/profile_graph_view.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvane::axes {
namespace {

// Checks the calculations behind the profile graph without opening a window: raw profile words
// become thousandths of a display unit, those become percent of the left axis, and a trace pass
// turns the points into line segments. The view's calls depend on their order. setScales comes
// first, tracePass uses those scales and fills PlotPoints, and the cursors then move over the rows
// of that table.
constexpr std::int16_t kTorqueScale = 150;   // 15 Nm for a torque word of 32768

struct Point {
    std::int32_t position;
    std::int16_t velocity;
    std::int16_t torque;
    std::int16_t time;
};

// Element 0 is the header, which carries the torque scale, the points start at 1, and one spare
// element follows the last point. renew takes the highest index, not the element count, so three
// points need renew(4).
ProfilePoints profile(std::initializer_list<Point> points)
{
    ProfilePoints array;
    array.renew(static_cast<int>(points.size()) + 1);
    array[0].Torque = kTorqueScale;
    int i = 1;
    for (const Point& p : points) {
        array[i].Position = p.position;
        array[i].Velocity = p.velocity;
        array[i].Torque = p.torque;
        array[i].Time = p.time;
        ++i;
    }
    // The spare's large values would show up as an extra row or segment if a pass ran one element
    // too far.
    array[i] = {99999, 999, 0, 9999, 9999};   // the spare is no point
    return array;
}

ProfileGraphData record(std::int16_t mode, double fullScale, double timeMax = 250)
{
    ProfileGraphData r;
    r.TimeMax = timeMax;
    r.Subdivisions = 10;
    for (int t = 0; t < kGraphTraces; ++t) {
        r.Traces[t].Mode = mode;
        r.Traces[t].FullScale = fullScale;
    }
    return r;
}

ProfileGraphView fullView(const ProfileGraphData& r)
{
    ProfileGraphView view;
    view.setScales(r, std::nullopt, QStringLiteral("MS Sans Serif"), 0);
    return view;
}

TEST(TraceValue, ConvertsIntoThousandthsOfTheDisplayUnit)
{
    // A full turn is 65536 position units, so 16384 is 90° or 90000. The torque is 16384 / 32768
    // of the header's 15 Nm, which is 7.5 Nm or 7500.
    const ProfilePoints points = profile({{16384, -500, 16384, 10}});
    EXPECT_DOUBLE_EQ(TraceValue(AngleTrace, points, 1), 90000);
    EXPECT_DOUBLE_EQ(TraceValue(VelocityTrace, points, 1), -500000);
    EXPECT_DOUBLE_EQ(TraceValue(TorqueTrace, points, 1), 7500);
}

TEST(TracePercent, ScalesOntoTheLeftAxisAndSkipsATraceWithoutScale)
{
    // On a 100 % trace the percentage is value * 100 / full scale. A ±100 % trace halves that and
    // adds 50, so its zero lies mid-axis: -500000 of 1000000 is -50, halved -25, plus 50 gives 25.
    // A full scale of 0 yields no percentage, even for a value of 0.
    const struct {
        const char* name;
        std::int16_t mode;
        double fullScale;
        double value;
        std::optional<double> percent;
    } cases[] = {
        {"100 %", TraceUnipolar, 1000000, 500000, 50},
        {"zero of a ±100 % trace", TraceBipolar, 1000000, 0, 50},
        {"-500 RPM of a ±100 % trace", TraceBipolar, 1000000, -500000, 25},
        {"1000 RPM of a ±100 % trace", TraceBipolar, 1000000, 1000000, 100},
        {"negative full scale mirrors", TraceUnipolar, -1000000, 500000, -50},
        {"negative full scale, ±100 %", TraceBipolar, -1000000, 500000, 25},
        {"full scale 0", TraceUnipolar, 0, 500000, std::nullopt},
        {"full scale 0, value 0", TraceBipolar, 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileTrace trace;
        trace.Mode = c.mode;
        trace.FullScale = c.fullScale;
        EXPECT_EQ(TracePercent(trace, c.value), c.percent);
    }
}

TEST(TraceModes, AClickMovesAlongOffFullBipolar)
{
    // The label belongs to the mode after the click, not the one before it.
    const struct {
        std::int16_t mode;
        std::int16_t next;
        const char* label;
    } cases[] = {
        {TraceUnipolar, TraceBipolar, "±100%]"},
        {TraceBipolar, TraceOff, "OFF]"},
        {TraceOff, TraceUnipolar, "100%]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NextTraceMode(c.mode), c.next) << c.mode;
        EXPECT_EQ(TraceModeLabel(c.next), QString::fromUtf8(c.label)) << c.mode;
    }
}

TEST(FullScaleBox, ReadsClampsAndShowsThreeDecimals)
{
    // The text is read in display units and held in thousandths, so 12.5 becomes 12500. 5000000
    // would become 5000000000 and is cut to 999999999. Text that is no number counts as 0, and
    // 0.0004 is 0.4 thousandths, which drops to 0.
    const struct {
        const char* text;
        double fullScale;
        const char* shown;
    } cases[] = {
        {"12.5", 12500, "12.500"},
        {"no number", 0, "0.000"},
        {"5000000", 999999999, "999999.999"},
        {"-5000000", -999999999, "-999999.999"},
        {"0.0004", 0, "0.000"},
        {"-1.25", -1250, "-1.250"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const double v = FullScaleFromText(QString::fromLatin1(c.text));
        EXPECT_DOUBLE_EQ(v, c.fullScale);
        EXPECT_EQ(FullScaleText(v), QString::fromLatin1(c.shown));
    }
}

TEST(ProfileGraphView, FullAndZoomedScales)
{
    const ProfileGraphData r = record(TraceUnipolar, 1000);
    ProfileGraphView view = fullView(r);
    EXPECT_EQ(view.TimeAxis.Min, 0);
    EXPECT_EQ(view.TimeAxis.Max, 250);
    EXPECT_EQ(view.TimeAxis.Subdivisions, 10);
    EXPECT_EQ(view.LeftAxis.Min, 0);
    EXPECT_EQ(view.LeftAxis.Max, 100);
    EXPECT_EQ(view.RightAxis.Min, -100);
    EXPECT_EQ(view.RightAxis.Max, 100);
    EXPECT_EQ(view.TimeAxis.Format, QStringLiteral("0"));

    // Dragged from (100 ms, 80 %) to (200 ms, 40 %); edges rounded halves to even.
    view.setScales(r, QRectF(100.4, 39.5, 100, 40.5), QStringLiteral("MS Sans Serif"), 0);
    EXPECT_EQ(view.TimeAxis.Min, 100);
    EXPECT_EQ(view.TimeAxis.Max, 200);
    EXPECT_EQ(view.TimeAxis.Subdivisions, 10);
    EXPECT_EQ(view.LeftAxis.Min, 40);
    EXPECT_EQ(view.LeftAxis.Max, 80);
    // The right axis follows the left one as 2 * left - 100, so 40 becomes -20 and 80 becomes 60.
    EXPECT_EQ(view.RightAxis.Min, -20);
    EXPECT_EQ(view.RightAxis.Max, 60);
    for (const recorder::PlotAxis* axis : {&view.TimeAxis, &view.LeftAxis, &view.RightAxis})
        EXPECT_EQ(axis->Format, QStringLiteral("0.0"));
}

TEST(ProfileGraphView, AnUnbuiltRecordHasNoTimeScale)
{
    const ProfileGraphView view = fullView(ProfileGraphData{});
    EXPECT_EQ(view.TimeAxis.Subdivisions, 0);
    EXPECT_EQ(view.TimeAxis.Min, view.TimeAxis.Max);
}

TEST(ProfileGraphView, TracePassTableAndCursors)
{
    const ProfilePoints points = profile({{0, 0, 0, 0}, {16384, 500, 100, 100}, {32768, 1000, 200, 250}});
    const ProfileGraphData r = record(TraceUnipolar, 180000);
    ProfileGraphView view = fullView(r);
    const std::vector<GraphSegment> segments = view.tracePass(r, points, false);
    ASSERT_EQ(view.PlotPoints.size(), 3u);
    EXPECT_EQ(view.PlotPoints[2][0], 250);
    EXPECT_DOUBLE_EQ(view.PlotPoints[1][1], 90000);
    EXPECT_DOUBLE_EQ(view.PlotPoints[1][2], 500000);
    EXPECT_EQ(segments.size(), 6u);   // two per trace
    EXPECT_DOUBLE_EQ(segments[1].y2, 100);   // 180° of 180°

    // The moves build on each other, since one view keeps both cursors. A row outside the table is
    // held at its ends: 3 gives 2 and -10 gives 0. A negative cursor number with row 0 only
    // reports where that cursor stands, so -1 returns 2.
    const struct {
        int which;
        int row;
        int result;
    } moves[] = {{1, 1, 1}, {1, 3, 2}, {1, 2, 2}, {-1, 0, 2}, {2, 5, 2}, {2, -10, 0}, {-2, 0, 0}};
    for (const auto& m : moves)
        EXPECT_EQ(view.LineCursor(m.which, m.row), m.result) << m.which << " " << m.row;
    // Time is shown in seconds, and a difference is the second cursor less the first: row 0 at 0
    // ms less row 2 at 250 ms is -0.250.
    EXPECT_EQ(view.cursorValue(0), QStringLiteral("0.250"));
    EXPECT_EQ(view.cursorDifference(0), QStringLiteral("@-0.250"));
    EXPECT_EQ(view.cursorValue(1), QStringLiteral("180.000"));

    // Cursor number 0 resets: the table shrinks to one row and the first cursor returns from row 2
    // to row 0.
    EXPECT_EQ(view.LineCursor(0, 0), 0);
    EXPECT_EQ(view.PlotPoints.size(), 1u);
    EXPECT_EQ(view.CursorRow[0], 0);
}

TEST(ProfileGraphView, TracePassCases)
{
    const ProfilePoints forward = profile({{0, 0, 0, 0}, {16384, 500, 100, 100}, {32768, 1000, 200, 250}});
    const ProfilePoints backward = profile({{32768, 1000, 200, 250}, {16384, 500, 100, 100}, {0, 0, 0, 0}});
    // modes and fullScales run in the order angle, velocity, torque. A trace without scale draws
    // no segments but the table is still filled, while with all traces off only one row is left.
    const struct {
        const char* name;
        const ProfilePoints& points;
        bool backward;
        std::array<std::int16_t, 3> modes;
        std::array<double, 3> fullScales;
        std::optional<QRectF> zoom;
        std::size_t rows;
        double firstTime;
        std::vector<int> segmentsPerTrace;
    } cases[] = {
        {"backward from its last point", backward, true, {1, 1, 1}, {1, 1, 1}, std::nullopt, 3, 0, {2, 2, 2}},
        {"all traces off", forward, false, {0, 0, 0}, {1, 1, 1}, std::nullopt, 1, 0, {0, 0, 0}},
        {"torque off", forward, false, {1, 1, 0}, {1, 1, 1}, std::nullopt, 3, 0, {2, 2, 0}},
        {"angle without scale", forward, false, {1, 1, 1}, {0, 1, 1}, std::nullopt, 3, 0, {0, 2, 2}},
        {"every scale 0", forward, false, {2, 1, 2}, {0, 0, 0}, std::nullopt, 3, 0, {0, 0, 0}},
        // The segment from the point left of the view and the one to the
        // first point right of it are drawn; no later point is.
        {"zoom cuts the curves", forward, false, {1, 1, 1}, {1, 1, 1}, QRectF(50, 0, 100, 100), 2, 100, {2, 2, 2}},
        {"zoom between two points", forward, false, {1, 1, 1}, {1, 1, 1}, QRectF(50, 0, 20, 100), 1, 100, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileGraphData r = record(TraceUnipolar, 1);
        for (int t = 0; t < kGraphTraces; ++t) {
            r.Traces[t].Mode = c.modes[t];
            r.Traces[t].FullScale = c.fullScales[t];
        }
        ProfileGraphView view;
        view.setScales(r, c.zoom, QStringLiteral("MS Sans Serif"), 0);
        // With the zoom from 50 to 150 ms the points at 100 and 250 ms enter the table and the one
        // at 0 does not, yet both segments are drawn. From 50 to 70 ms only the point at 100 and
        // the segment leading to it remain.
        const std::vector<GraphSegment> segments = view.tracePass(r, c.points, c.backward);
        EXPECT_EQ(view.PlotPoints.size(), c.rows);
        EXPECT_EQ(view.PlotPoints[0][0], c.firstTime);
        std::vector<int> perTrace(kGraphTraces, 0);
        for (const GraphSegment& s : segments) {
            ++perTrace[s.trace];
            EXPECT_LE(s.x1, s.x2) << "time rises along the pass";
        }
        EXPECT_EQ(perTrace, c.segmentsPerTrace);
    }
}

TEST(ProfileGraphView, HeaderOnlyDrawsNothingAndKeepsTheTable)
{
    ProfilePoints headerOnly;
    headerOnly.renew(0);
    const ProfileGraphData r = record(TraceUnipolar, 1);
    ProfileGraphView view = fullView(r);
    // A recognisable row, so the check after the pass can tell an untouched table from a reset
    // one.
    view.PlotPoints = {{5, 6, 7, 8}};
    EXPECT_TRUE(view.tracePass(r, headerOnly, false).empty());
    EXPECT_EQ(view.PlotPoints.front()[0], 5);

    ProfilePoints noPoint;
    // renew(1) gives the header and the spare but no point. Unlike the header-only array, this one
    // resets the table to a single row at time 0.
    noPoint.renew(1);
    EXPECT_TRUE(view.tracePass(r, noPoint, false).empty());
    ASSERT_EQ(view.PlotPoints.size(), 1u);
    EXPECT_EQ(view.PlotPoints.front()[0], 0);
}

} // namespace
} // namespace korvane::axes
