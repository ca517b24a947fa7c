// The graph procedures on the screen, drawn onto an image: the box's
// coordinate system, grids, axis values around the box and clipped curves.

#include "recorder/graph_plot.h"

#include <gtest/gtest.h>

#include <vector>

#include "plot_image.h"

namespace korvane::recorder {
namespace {

using test::CurveCase;
using test::PlotImage;

// Colours carry red in the low byte and blue in the high one, so 0x0000FF is red and 0xFF0000 is
// blue.
constexpr std::int32_t kRed = 0x0000FF;
constexpr std::int32_t kBlue = 0xFF0000;
constexpr std::int32_t kGrey = 0x808080;

// One graph on a fresh image. The image has to stay the first member, because the box is built on
// its surface. The box covers pixels 50 to 350 across and 20 to 220 down, at 15 twips a pixel.
struct ScreenGraph {
    PlotImage image;
    PlotBox box{image.surface(), image.twipsRect(50, 20, 300, 200)};
    PlotAxis x{QStringLiteral("0"), kBlue, -50, 0, 1000, 4, QStringLiteral("ARIAL"), 8.25, FontTransparent};
    PlotAxis y{QStringLiteral("0"), kBlue, -50, 0, 100, 2, QStringLiteral("ARIAL"), 8.25, FontTransparent};

    // Sets x to 0..1000 and y to 0..100, which all expected pixels below rest on: x 500 is column
    // 50 + 150 = 200, and y 75 is row 220 - 150 = 70, since y grows upwards while rows grow
    // downwards.
    ScreenGraph() { SetPlotScale(box, x, y, true); }
};

// The widened range is written back into the axes as well as into the box. The y scale is stored
// from the top down: for -3..-2 the top is the maximum -2 and the height is -2 negated by
// direction, minimum less maximum, -1.
TEST(SetPlotScale, EmptyRangesAreWidenedByOneAndTheBoxTakesTheAxes)
{
    PlotImage image;
    PlotBox box(image.surface(), image.twipsRect(50, 20, 300, 200));
    PlotAxis x{.Min = 5, .Max = 5};
    PlotAxis y{.Min = -3, .Max = -3};
    SetPlotScale(box, x, y, false);
    EXPECT_EQ(x.Max, 6);
    EXPECT_EQ(y.Max, -2);
    EXPECT_EQ(box.ScaleLeft, 5);
    EXPECT_EQ(box.ScaleWidth, 1);
    EXPECT_EQ(box.ScaleTop, -2);
    EXPECT_EQ(box.ScaleHeight, -1);

    box.BackColor = 0x00FF00;
    SetPlotScale(box, x, y, true);
    // The same count over the whole image and inside the box shows both that the background fills
    // the box completely and that none of it spills outside.
    EXPECT_EQ(image.inkCount(0x00FF00), test::kPlotPixels.width() * test::kPlotPixels.height());
    EXPECT_EQ(image.inkCount(0x00FF00, test::kPlotPixels), test::kPlotPixels.width() * test::kPlotPixels.height());
}

TEST(DrawPlotCurve, SegmentsLandWhereTheScaleSaysAndStopAtTheBoxEdges)
{
    // Each case gives the segment in data units, then pixels that must carry ink and pixels that
    // must not. "Out over the top" reaches y 100 halfway, at x 500, so it ends at (200, 20); ink
    // at (275, 20) would mean that the line was bent along the edge instead of cut. Lines exactly
    // on an edge still count as inside.
    const std::vector<CurveCase> cases = {
        {"diagonal", 0, 0, 1000, 100, {{50, 220}, {200, 120}, {350, 20}}, {{200, 60}}},
        {"inside", 250, 50, 750, 50, {{125, 120}, {200, 120}, {275, 120}}, {{119, 120}, {281, 120}}},
        {"through both sides", -500, 50, 1500, 50, {{50, 120}, {350, 120}}, {}},
        {"out over the top", 0, 50, 1000, 150, {{50, 120}, {125, 70}, {200, 20}}, {{275, 20}}},
        {"on the top edge", 0, 100, 1000, 100, {{50, 20}, {200, 20}, {350, 20}}, {}},
        {"on the bottom edge", 0, 0, 1000, 0, {{50, 220}, {200, 220}, {350, 220}}, {}},
        {"on the right edge", 1000, 0, 1000, 100, {{350, 220}, {350, 120}, {350, 20}}, {}},
        {"on the left edge", 0, 0, 0, 100, {{50, 220}, {50, 120}, {50, 20}}, {}},
        {"wholly left", -500, 0, -100, 100, {}, {}},
        {"wholly below", 0, -50, 1000, -10, {}, {}},
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new graph for each case, so ink from an earlier segment cannot satisfy a later one.
        ScreenGraph g;
        DrawPlotCurve(g.box, c.x1, c.y1, c.x2, c.y2, kRed);
        test::ExpectCurveInk(g.image, c, kRed);
    }
}

TEST(DrawPlotCurve, ABoxWithoutExtentDrawsNothing)
{
    // With an extent of 0 there is no mapping from data to pixels. Each round zeroes just one of
    // the two, after the constructor has set a valid scale, so both directions are tested
    // separately.
    for (const bool emptyWidth : {true, false}) {
        ScreenGraph g;
        (emptyWidth ? g.box.ScaleWidth : g.box.ScaleHeight) = 0;
        DrawPlotCurve(g.box, 0, 0, 1000, 100, kRed);
        EXPECT_EQ(g.image.inkCount(kRed), 0);
    }
}

// Pixel positions expected for one side. The parity of the side picks the direction, and noLines
// names the edge where counting starts, which gets no line.
struct GridCase {
    int side;
    int subdivisions;
    std::vector<int> lines;     // pixel columns (even side) or rows (odd side)
    std::vector<int> noLines;
};

TEST(DrawPlotGrid, LinesOneToSubdivisionsTheLastOnTheFarEdge)
{
    // Four subdivisions across 300 pixels step by 75: 125, 200, 275 and 350. Down 200 pixels they
    // step by 50 from the top edge, so row 20 stays free and row 220 has a line. Zero subdivisions
    // draw no line.
    const std::vector<GridCase> cases = {
        {SideBottom, 4, {125, 200, 275, 350}, {50}},
        {SideTop, 1, {350}, {50, 200}},
        {SideLeft, 4, {70, 120, 170, 220}, {20}},
        {SideRight, 2, {120, 220}, {20, 70}},
        {SideBottom, 0, {}, {}},
        {SideLeft, 0, {}, {}},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << ", " << c.subdivisions << " subdivisions");
        ScreenGraph g;
        // The box gets a width other than the 1 passed to the grid, so the checks after the call
        // show that its own line settings are put back.
        g.box.DrawWidth = 3;
        g.box.DrawStyle = 1;
        // The cast is required because braces reject a narrowing from int. No range is named here:
        // the expected positions follow from the subdivisions and the box alone.
        PlotAxis axis{.Subdivisions = static_cast<std::int16_t>(c.subdivisions)};
        DrawPlotGrid(g.box, axis, c.side, kGrey, LineSolid, 1);
        test::ExpectGridLines(g.image, kGrey, c.side % 2 == 0, c.lines, c.noLines);
        EXPECT_EQ(g.box.DrawWidth, 3);
        EXPECT_EQ(g.box.DrawStyle, 1);
    }
}

// Which edge or centre of the painted bounds is compared with the expected pixel.
enum class Measure { Left, Right, Top, Bottom, CentreX, CentreY };

struct AxisTextCase {
    const char* name;
    int side;
    int tickLength;
    QRect band;        // where one value's text is looked for
    Measure measure;
    double expected;   // pixels
};

// Texts of a 0..1000 x axis and a 0..100 y axis, two subdivisions each.
TEST(DrawPlotAxes, ValuesArePlacedBesideTheirSideWithTheGapOrTick)
{
    const double gap = 50.0 / 15;   // 50 twips
    // Besides the 50 twip gap the expected edges hold a further 30 twips on the left, 20 on the
    // right and 10 at the top; on the left that makes 50 - 80 / 15, about column 44.7. Each band
    // that measures a centre is cut so that just one value falls into it, otherwise the centre
    // would be that of several texts.
    const std::vector<AxisTextCase> cases = {
        {"bottom: below the gap", SideBottom, -50, QRect(0, 221, 400, 79), Measure::Top, 220 + gap},
        {"bottom: first value centred", SideBottom, -50, QRect(0, 221, 120, 79), Measure::CentreX, 50},
        {"bottom: middle value centred", SideBottom, -50, QRect(150, 221, 100, 79), Measure::CentreX, 200},
        {"bottom: last value centred", SideBottom, -50, QRect(300, 221, 100, 79), Measure::CentreX, 350},
        {"left: ends before the gap", SideLeft, -50, QRect(0, 0, 50, 300), Measure::Right, 50 - 80.0 / 15},
        {"left: top value on the top edge", SideLeft, -50, QRect(0, 5, 50, 30), Measure::CentreY, 20},
        {"left: bottom value on the bottom edge", SideLeft, -50, QRect(0, 205, 50, 30), Measure::CentreY, 220},
        {"right: starts after the gap", SideRight, -50, QRect(351, 0, 49, 300), Measure::Left, 350 + 70.0 / 15},
        {"right: middle value centred", SideRight, -50, QRect(351, 105, 49, 30), Measure::CentreY, 120},
        {"top: ends above the gap", SideTop, -50, QRect(0, 0, 400, 20), Measure::Bottom, 20 - 60.0 / 15},
    };
    for (const AxisTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenGraph g;
        PlotAxis& axis = c.side % 2 == 0 ? g.x : g.y;
        // Two subdivisions give three values, at the start, middle and end of the side; the x axis
        // has four by default.
        axis.Subdivisions = 2;
        axis.TickLength = static_cast<std::int16_t>(c.tickLength);
        DrawPlotAxes(g.image.surface(), g.box, axis, c.side);
        const QRect ink = g.image.paintedBounds(c.band);
        // Null bounds have no usable edges, so the test stops here instead of measuring them.
        ASSERT_FALSE(ink.isNull());
        double measured = 0;
        switch (c.measure) {
        case Measure::Left: measured = ink.left(); break;
        case Measure::Right: measured = ink.right(); break;
        case Measure::Top: measured = ink.top(); break;
        case Measure::Bottom: measured = ink.bottom(); break;
        case Measure::CentreX: measured = (ink.left() + ink.right()) / 2.0; break;
        case Measure::CentreY: measured = (ink.top() + ink.bottom()) / 2.0; break;
        }
        // Glyphs do not fill their text box: the leading above and the
        // bearings beside them, a few pixels at most.
        const bool inner = c.measure == Measure::Top || c.measure == Measure::Left;
        // An edge facing the box may lie up to 7 pixels further away from it, but never nearer; a
        // far-side limit, right or bottom, may fall up to 3 pixels short, but not beyond; a centre
        // may be off by 3 either way. The bottom text, expected at 223.3, may thus start anywhere
        // up to 230.3.
        const bool outer = c.measure == Measure::Bottom || c.measure == Measure::Right;
        EXPECT_GE(measured, c.expected - (inner ? 0 : 3));
        EXPECT_LE(measured, c.expected + (outer ? 0 : 3) + (inner ? 4 : 0));
    }
}

TEST(DrawPlotAxes, ATickIsDrawnInTheAxisColourFromTheEdge)
{
    ScreenGraph g;
    // A positive length draws a tick, whereas the negative lengths above only keep a gap of that
    // size.
    g.x.TickLength = 100;   // 6.7 pixels
    g.x.Subdivisions = 2;
    DrawPlotAxes(g.image.surface(), g.box, g.x, SideBottom);
    const QRect tickRows(0, 221, 400, 6);
    int tickInk = 0;
    for (int x : {50, 200, 350}) {
        // The window is three columns wide to allow for rounding of the tick's column, and at
        // least 5 of the tick's 6.7 rows must be inked.
        const int ink = g.image.inkCount(kBlue, QRect(x - 1, 221, 3, 6));
        EXPECT_GE(ink, 5) << x;
        tickInk += ink;
    }
    // The values start below the ticks' ends.
    EXPECT_EQ(g.image.inkCount(kBlue, tickRows), tickInk);
    EXPECT_FALSE(g.image.paintedBounds(QRect(0, 227, 400, 40)).isNull());
}

TEST(DrawPlotAxes, TheWindowKeepsTheAxisFontAndColourAndTheBoxTakesTheRange)
{
    ScreenGraph g;
    // The range runs through zero: for -20..60 the box must take 60 as its top and 60 + 20 = 80,
    // negated, as its height. The right side belongs to y, so the x scale keeps 0 and 1000.
    PlotAxis axis{QStringLiteral("0.0"), 0x123456, 0, -20, 60, 4, QStringLiteral("COURIER"), 12,
                  FontBold | FontItalic | FontUnderline};
    DrawPlotAxes(g.image.surface(), g.box, axis, SideRight);
    const PlotSurface& window = g.image.surface();
    EXPECT_EQ(window.ForeColor, 0x123456);
    // Font sizes are in twips, 20 to the point, so 12 points become 240.
    EXPECT_EQ(window.font().pixelSize(), 240);
    EXPECT_TRUE(window.font().bold());
    EXPECT_TRUE(window.font().italic());
    EXPECT_TRUE(window.font().underline());
    EXPECT_FALSE(window.font().strikeOut());
    EXPECT_EQ(g.box.ScaleTop, 60);
    EXPECT_EQ(g.box.ScaleHeight, -80);
    EXPECT_EQ(g.box.ScaleLeft, 0);
    EXPECT_EQ(g.box.ScaleWidth, 1000);
}

// A trace whose full scale is 0 gives an axis without a range: it is no
// scale, and the graph goes on with the one it had.
TEST(DrawPlotAxes, AnAxisWithoutRangeOrSubdivisionsWritesNoScale)
{
    struct Case {
        const char* name;
        float min, max;
        int subdivisions;
        double scaleTop, scaleHeight;   // the box's after the call
    };
    // Range and subdivisions act separately: 0..200 without subdivisions still becomes the box's
    // scale although no value is written, while 0..0 leaves the 100 and -100 of the constructor.
    const std::vector<Case> cases = {
        {"full scale 0", 0, 0, 10, 100, -100},
        {"no subdivisions", 0, 200, 0, 200, -200},
        {"neither", 0, 0, 0, 100, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenGraph g;
        PlotAxis axis{QStringLiteral("0"), kBlue, 0, c.min, c.max, static_cast<std::int16_t>(c.subdivisions),
                      QStringLiteral("ARIAL"), 8.25, 0};
        DrawPlotAxes(g.image.surface(), g.box, axis, SideLeft);
        // The scale is checked only after this call too, so drawing the grid with the same axis
        // must not disturb it either.
        DrawPlotGrid(g.box, axis, SideLeft, kGrey, LineSolid, 1);
        EXPECT_EQ(g.box.ScaleTop, c.scaleTop);
        EXPECT_EQ(g.box.ScaleHeight, c.scaleHeight);
        // The curve still lands by the box's scale: 50 % of 0..100, or 25 % of 0..200.
        DrawPlotCurve(g.box, 0, 50, 1000, 50, kRed);
        EXPECT_TRUE(g.image.inkNear(kRed, 200, c.scaleTop == 100 ? 120 : 170));
        EXPECT_TRUE(g.image.paintedBounds(QRect(0, 0, 50, 300)).isNull());
    }
}

} // namespace
} // namespace korvane::recorder
