// The graph procedures on the printer: drawn onto an image for the geometry,
// and onto a PDF file as the printer does.

#include "recorder/graph_print.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTime>

#include <array>
#include <vector>

#include "plot_image.h"

namespace korvane::recorder {
namespace {

using test::CurveCase;
using test::PlotImage;

// In the PDF test this value has to come out as the colour operands 1 0 0, red being the low byte.
constexpr std::int32_t kRed = 0x0000FF;
constexpr std::int32_t kGrey = 0x808080;

// A plot area on a fresh image, with the same pixel geometry and ranges as a screen graph would
// have: x 0..1000 over columns 50 to 350 and y 0..100 over rows 220 to 20.
struct PrintedGraph {
    PlotImage image;
    PrintPlotArea area;
    PlotAxis x{QStringLiteral("0"), 0, -50, 0, 1000, 4, QStringLiteral("ARIAL"), 8.25, FontTransparent};
    PlotAxis y{QStringLiteral("0"), 0, -50, 0, 100, 2, QStringLiteral("ARIAL"), 8.25, FontTransparent};

    PrintedGraph()
    {
        const QRectF r = image.twipsRect(50, 20, 300, 200);
        // The fields are set by name because the struct's own order is top, left, height, width,
        // unlike that of a rectangle. In twips they become left 750, top 300, width 4500 and
        // height 3000.
        area.Left = r.left();
        area.Top = r.top();
        area.Width = r.width();
        area.Height = r.height();
        // No frame is asked for, so the image stays blank and the ink checks see only what a test
        // draws itself.
        SetPrintPlotRange(image.surface(), area, x, y, false);
    }
};

TEST(SetPrintPlotRange, CopiesTheRangesAndFramesOnRequest)
{
    PrintedGraph g;
    EXPECT_EQ(g.area.XMin, 0);
    EXPECT_EQ(g.area.XMax, 1000);
    EXPECT_EQ(g.area.YMin, 0);
    EXPECT_EQ(g.area.YMax, 100);
    EXPECT_TRUE(g.image.paintedBounds(g.image.image().rect()).isNull());

    PrintedGraph framed;
    // The frame takes the surface's current ForeColor, as there is no colour parameter.
    framed.image.surface().ForeColor = kGrey;
    SetPrintPlotRange(framed.image.surface(), framed.area, framed.x, framed.y, true);
    // The middle of each of the four sides; the check below then keeps the inside, 10 pixels in
    // from the frame, free of ink.
    for (const QPoint& p : {QPoint(50, 120), QPoint(350, 120), QPoint(200, 20), QPoint(200, 220)})
        EXPECT_TRUE(framed.image.inkNear(kGrey, p.x(), p.y())) << p.x() << "," << p.y();
    EXPECT_EQ(framed.image.inkCount(kGrey, QRect(60, 30, 280, 180)), 0);
}

TEST(PrintPlotCurve, SegmentsAreMappedOntoTheAreaAndStopAtItsEdges)
{
    // "Out under the bottom" falls from 50 to -50 and meets 0 at x 500, so its last ink is at
    // (200, 220); a quarter of the way along, y is 25, which is row 170.
    const std::vector<CurveCase> cases = {
        {"diagonal", 0, 0, 1000, 100, {{50, 220}, {200, 120}, {350, 20}}},
        {"through both sides", -500, 50, 1500, 50, {{50, 120}, {350, 120}}},
        {"out under the bottom", 0, 50, 1000, -50, {{50, 120}, {125, 170}, {200, 220}}},
        {"on the top edge", 0, 100, 1000, 100, {{50, 20}, {350, 20}}},
        {"on the bottom edge", 0, 0, 1000, 0, {{50, 220}, {350, 220}}},
        {"wholly right", 1100, 0, 1500, 100, {}},
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrintedGraph g;
        PrintPlotCurve(g.image.surface(), g.area, c.x1, c.y1, c.x2, c.y2, kRed);
        test::ExpectCurveInk(g.image, c, kRed);
    }
}

TEST(PrintPlotCurve, AnEmptyRangeDrawsNothing)
{
    // Both minimums are 0, so a maximum of 0 leaves a range without width. It is set directly in
    // the area, after the range was copied from the axes, and the curve has to cope with it by
    // itself.
    for (const bool emptyX : {true, false}) {
        PrintedGraph g;
        (emptyX ? g.area.XMax : g.area.YMax) = 0;
        PrintPlotCurve(g.image.surface(), g.area, 0, 0, 1000, 100, kRed);
        EXPECT_EQ(g.image.inkCount(kRed), 0);
    }
}

// Unlike DrawPlotGrid, which puts its last line on the far edge, the printed grid leaves out both
// edges: four subdivisions give three lines, and one gives none.
TEST(PrintPlotGrid, OnlyTheInnerLinesAndThePrinterKeepsItsLine)
{
    struct Case {
        int side;
        int subdivisions;
        std::vector<int> lines;
        std::vector<int> noLines;
    };
    const std::vector<Case> cases = {
        {SideBottom, 4, {125, 200, 275}, {50, 350}},
        {SideLeft, 4, {70, 120, 170}, {20, 220}},
        {SideBottom, 1, {}, {50, 350}},
        {SideRight, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << ", " << c.subdivisions << " subdivisions");
        PrintedGraph g;
        // The line width differs from the 1 passed in, so a setting that was not put back shows up
        // after the call.
        g.image.surface().DrawWidth = 3;
        g.image.surface().DrawStyle = 1;
        PlotAxis axis{.Subdivisions = static_cast<std::int16_t>(c.subdivisions)};
        PrintPlotGrid(g.image.surface(), g.area, axis, c.side, kGrey, LineSolid, 1);
        test::ExpectGridLines(g.image, kGrey, c.side % 2 == 0, c.lines, c.noLines);
        EXPECT_EQ(g.image.surface().DrawWidth, 3);
        EXPECT_EQ(g.image.surface().DrawStyle, 1);
    }
}

TEST(PrintPlotAxes, ValuesAroundTheAreaFromMinToMax)
{
    struct Case {
        const char* name;
        int side;
        int subdivisions;
        QRect band;
        bool inked;
    };
    // One subdivision means two values, one at each end, so the columns 120 to 279 between them
    // must stay empty. With no subdivisions nothing is written at all.
    const std::vector<Case> cases = {
        {"bottom, first value at the left end", SideBottom, 1, QRect(30, 221, 40, 40), true},
        {"bottom, last value at the right end", SideBottom, 1, QRect(330, 221, 40, 40), true},
        {"bottom, nothing between", SideBottom, 1, QRect(120, 221, 160, 40), false},
        {"left, middle value", SideLeft, 2, QRect(0, 110, 50, 20), true},
        {"left, no subdivisions", SideLeft, 0, QRect(0, 0, 50, 300), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintedGraph g;
        PlotAxis& axis = c.side % 2 == 0 ? g.x : g.y;
        axis.Subdivisions = static_cast<std::int16_t>(c.subdivisions);
        PrintPlotAxes(g.image.surface(), g.area, axis, c.side);
        EXPECT_EQ(!g.image.paintedBounds(c.band).isNull(), c.inked);
        // 8.25 points are 165 twips. The check also runs for the case without subdivisions, so the
        // font has to be set even when no value is printed.
        EXPECT_EQ(g.image.surface().font().pixelSize(), 165);
    }
}

TEST(PrintPlotText, ThreeColumnsFromTheCurrentX)
{
    PlotImage image;
    PlotSurface& printer = image.surface();
    // The font comes first because the height and widths measured below depend on it.
    printer.setFont(QStringLiteral("ARIAL"), 9.75, FontTransparent);
    const double h = printer.textHeight(QStringLiteral("x"));
    printer.CurrentX = 1000;
    printer.CurrentY = 600;
    PrintPlotText(printer, QStringLiteral("Angle"), QStringLiteral("12.5"), QStringLiteral("deg"), 2000, 100, 0);
    // Text 1 starts at 1000 and its column is 2000 wide, text 2 ends at 3000, and text 3 starts
    // 100 further on. CurrentX is left behind text 3, at 3100 plus its width.
    EXPECT_DOUBLE_EQ(printer.CurrentX, 1000 + 2000 + 100 + printer.textWidth(QStringLiteral("deg")));
    EXPECT_DOUBLE_EQ(printer.CurrentY, 600);
    // A second row without a new line follows on the same line.
    const double x0 = printer.CurrentX;
    PrintPlotText(printer, QStringLiteral("Torque"), QStringLiteral("3"), QStringLiteral("Nm"), 1500, 50, 1);
    // With a last argument of 1 the call returns to the x it started from, not to the page margin,
    // and moves down by one text height.
    EXPECT_DOUBLE_EQ(printer.CurrentX, x0);
    EXPECT_DOUBLE_EQ(printer.CurrentY, 600 + h);

    // Text 2 ends at x0 + column 2 width: 3000 twips = pixel 200.
    const QRect value = image.paintedBounds(QRect(150, 30, 55, 30));
    ASSERT_FALSE(value.isNull());
    // The band stops at column 204, short of the unit text, which starts at 3100 twips or pixel
    // 206.7, so its right end is that of the value.
    EXPECT_LE(value.right(), 200);
    EXPECT_GE(value.right(), 196);
}

TEST(PrintGraphHeader, PlacesTheHeaderLinesThePageTextAndTheTitle)
{
    // The page is larger than the default image, so that the header lines, the title and the page
    // text at the foot lie well apart.
    PlotImage image(600, 800);   // 9000 x 12000 twips
    PlotSurface& printer = image.surface();
    // A fixed time keeps the printed stamp the same on every run.
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7));
    PrintGraphHeader(printer, QStringLiteral("Axis 1, profile 2"), QStringLiteral("ws1.VOK"), QStringLiteral("1"),
                     QStringLiteral("/home/u/projects/ws1/"), now);

    // The header leaves the surface ready for what follows: 13.5 points, which is 270 twips, no
    // longer bold although the title was, and back at the left edge.
    EXPECT_EQ(printer.font().pixelSize(), 270);
    EXPECT_FALSE(printer.font().bold());
    EXPECT_EQ(printer.CurrentX, 0);
    EXPECT_EQ(printer.DrawWidth, 2);
    const double lineHeight = 195.0 / 15;   // about: the 9.75-point lines

    // First line at y = 500 twips: the project from x = 1000 twips, named by the last folder only.
    printer.setFont(QStringLiteral("ARIAL"), 9.75, FontTransparent);
    // The width has to be measured in the header lines' 9.75 points, as the surface was left with
    // the title's larger font. It is in twips, hence the division by 15.
    const double projectEnd = (1000 + printer.textWidth(QStringLiteral("Projekt : ws1"))) / 15;
    const QRect project = image.paintedBounds(QRect(0, 33, 300, 16));
    ASSERT_FALSE(project.isNull());
    EXPECT_NEAR(project.left(), 1000.0 / 15, 3);
    EXPECT_NEAR(project.right(), projectEnd, 3);

    // The stamp and the file text end 500 twips before the right edge.
    for (const int top : {33, 33 + static_cast<int>(lineHeight) + 2}) {
        // The bands start at rows 33 and 48 and are 11 rows high, less than the 13 of a line, so
        // that neither picks up ink of its neighbour. Starting at column 300 leaves out the
        // project text.
        const QRect right = image.paintedBounds(QRect(300, top, 300, static_cast<int>(lineHeight) - 2));
        ASSERT_FALSE(right.isNull()) << top;
        // 9000 - 500 twips is pixel 566.7; the text may end up to 3 pixels before it, but not past
        // it.
        EXPECT_LE(right.right(), 8500.0 / 15) << top;
        EXPECT_GE(right.right(), 8500.0 / 15 - 3) << top;
    }

    // "-1 -" centred three text heights above the foot.
    const QRect page = image.paintedBounds(QRect(0, 700, 600, 100));
    ASSERT_FALSE(page.isNull());
    EXPECT_NEAR((page.left() + page.right()) / 2.0, 300, 3);
    // One text height is taken as 15 pixels: the text has to lie between three heights and one
    // height above the foot, rows 755 to 785.
    EXPECT_GE(page.top(), 800 - 3 * 15);
    EXPECT_LE(page.bottom(), 800 - 15);

    // The title, bold at x = 1000 twips, below an empty line.
    const QRect title = image.paintedBounds(QRect(0, 33 + 3 * static_cast<int>(lineHeight), 600, 30));
    // The band begins three line heights below the first line, at row 72, which leaves the header
    // lines above it.
    ASSERT_FALSE(title.isNull());
    EXPECT_NEAR(title.left(), 1000.0 / 15, 3);
    EXPECT_GT(title.height(), 12);
}

TEST(PrintTableStart, TheTablesStartBelowTheTitleAtTheHeadersLeftMargin)
{
    // Two page widths show that the table's left margin is a fixed 1000 twips and does not move
    // with the page.
    for (const int width : {600, 800}) {
        SCOPED_TRACE(width);
        PlotImage image(width, 800);
        PlotSurface& printer = image.surface();
        PrintGraphHeader(printer, QStringLiteral("VOK-Record: 1 Drive"), QStringLiteral("ws1.VOK"), QString(),
                         QStringLiteral("/w/ws1"), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
        // Asked for after the header has been printed, since the place has to lie below its title.
        const PrintTablePlace place = PrintTableStart(printer);
        EXPECT_EQ(place.PrintColumnX, 1000);
        // A table row from there.
        printer.CurrentX = place.PrintColumnX;
        printer.CurrentY = place.PrintLineY;
        PrintPlotText(printer, QStringLiteral("Trace"), QStringLiteral("100.0"), QStringLiteral("[RPM]"), 2400, 50, 1);

        // The title is the header's last ink; one empty 13.5-point line follows it, then the row.
        const int lineY = static_cast<int>(place.PrintLineY / 15);
        // Cutting the band off at the table's first line keeps the page text at the foot out of
        // it, so the lowest ink found is the title's.
        const QRect header = image.paintedBounds(QRect(0, 0, width, lineY));
        // The 16 rows that end at the header's last ink, which hold the title but not the lines
        // above it.
        const QRect title = image.paintedBounds(QRect(0, header.bottom() - 15, width, 16));
        const QRect row = image.paintedBounds(QRect(0, lineY, width, 100));
        ASSERT_FALSE(row.isNull());
        EXPECT_GT(lineY, header.bottom() + 10) << "below the title";
        // An empty 13.5 point line is 18 pixels; the row must start less than two of them below
        // the title.
        EXPECT_LT(lineY, header.bottom() + 2 * 270.0 / 15) << "one empty line, not more";
        EXPECT_NEAR(title.left(), place.PrintColumnX / 15, 3) << "the column lines up with the title";
        EXPECT_NEAR(row.left(), place.PrintColumnX / 15, 3);
        EXPECT_LT(row.top() - lineY, 10) << "the row starts there";
    }
}

// The drawing operators of a PDF page: its one compressed stream with text in it.
QString pageContent(const QByteArray& pdf)
{
    for (qsizetype at = pdf.indexOf("stream\n"); at >= 0; at = pdf.indexOf("stream\n", at + 1)) {
        // 7 is the length of the keyword with its line end, so the data starts directly behind it.
        const qsizetype start = at + 7;
        const qsizetype end = pdf.indexOf("endstream", start);
        if (end < 0)
            break;
        // qUncompress wants the size ahead of the zlib data; it grows past a small guess.
        QByteArray zipped("\x00\x10\x00\x00", 4);
        zipped += pdf.mid(start, end - start);
        // Data that is not a zlib stream gives an empty array, which cannot contain the operator
        // looked for next.
        const QByteArray content = qUncompress(zipped);
        // Tf selects a font in PDF, so its presence marks the stream that writes text.
        if (content.contains(" Tf"))
            return QString::fromLatin1(content);
        at = end;
    }
    // Nothing found gives an empty string, which the caller has to check for.
    return {};
}

// The same procedures on a PDF page, as the printer gets them.
TEST(GraphPrintout, APageOfHeaderGridAxesAndCurvesIsWrittenToPdf)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("graph.pdf"));
    {
        QPdfWriter pdf(file);
        // Size and resolution are set before the painter starts the page; the coordinates expected
        // below count on 600 dots per inch.
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(600);
        QPainter painter(&pdf);
        PlotSurface printer(painter);
        // A4 is 11906 twips wide, less the margins.
        EXPECT_GT(printer.width(), 10000);
        EXPECT_LE(printer.width(), 11906);
        PrintGraphHeader(printer, QStringLiteral("Profile"), QStringLiteral("ws1.VOK"), QStringLiteral("1"),
                         QStringLiteral("/w/ws1"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        // The order is top, left, height, width: the area starts at x 1000 and y 2000 and is 9000
        // wide and 6000 high.
        PrintPlotArea area{2000, 1000, 6000, 9000};
        PlotAxis x{QStringLiteral("0"), 0, -50, 0, 250, 10, QStringLiteral("ARIAL"), 8.25, FontTransparent};
        PlotAxis y{QStringLiteral("0"), 0, -50, 0, 100, 10, QStringLiteral("ARIAL"), 8.25, FontTransparent};
        SetPrintPlotRange(printer, area, x, y, true);
        PrintPlotGrid(printer, area, x, SideBottom, kGrey, LineDotted, 1);
        PrintPlotGrid(printer, area, y, SideLeft, kGrey, LineDotted, 1);
        PrintPlotAxes(printer, area, x, SideBottom);
        PrintPlotAxes(printer, area, y, SideLeft);
        // The two segments share the point (100, 100). It lies at x 1000 + 100 / 250 * 9000 = 4600
        // and on the top edge, y 2000, so the second must start exactly where the first ends.
        PrintPlotCurve(printer, area, 0, 0, 100, 100, kRed);
        PrintPlotCurve(printer, area, 100, 100, 250, 50, kRed);
        // Ending the painter completes the document; the file can be read back only after that.
        ASSERT_TRUE(painter.end());
    }
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    // The line end in the pattern keeps the page tree's /Type /Pages from being counted as a page.
    EXPECT_EQ(bytes.count("/Type /Page\n"), 1);
    EXPECT_TRUE(bytes.contains("/FontFile2"));   // the texts' font went in

    // The page's drawing, in 600 dots per inch: the two red segments from
    // their data points, the header and title fonts (9.75 and 13.5 points, in twips).
    const QString page = pageContent(bytes);
    ASSERT_FALSE(page.isEmpty());
    // Matches the stroke colour being set to pure red, one further line of any content, then a
    // move and a line. The four captures are the start and end of the segment; grey grid lines and
    // the frame do not match.
    const QRegularExpression redSegment(
        QStringLiteral("1 0 0 SCN\\n[^\\n]*\\n([-\\d.]+) ([-\\d.]+) m\\n([-\\d.]+) ([-\\d.]+) l"));
    std::vector<std::array<double, 4>> segments;
    for (auto it = redSegment.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        segments.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                            m.captured(4).toDouble()});
    }
    // 1440 twips make an inch, so 1000 twips are 416.7 dots. The y values grow downwards as on the
    // surface: value 0 is at 8000 twips and value 100 at 2000.
    const auto dots = [](double twips) { return twips * 600 / 1440; };
    // (0, 0) -> (100, 100) -> (250, 50) over x 0..250, y 0..100 of the area at 1000, 2000, 9000 x 6000.
    const std::vector<std::array<double, 4>> expected = {
        {dots(1000), dots(8000), dots(1000 + 3600), dots(2000)},
        {dots(4600), dots(2000), dots(10000), dots(5000)},
    };
    // The sizes must agree before the loops index both lists; it also shows that the grid, axes
    // and header add no red line.
    ASSERT_EQ(segments.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(segments[i][k], expected[i][k], 0.01) << i << "," << k;
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("/F\\d+ 195 Tf"))));
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("/F\\d+ 270 Tf"))));
}

} // namespace
} // namespace korvane::recorder
