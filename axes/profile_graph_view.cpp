/*
 * Turns a profile's record and points into axis ranges, line segments, a table of drawn points and
 * panel texts. setScales has to run before tracePass, which clips against TimeAxis. tracePass
 * refills PlotPoints, and the cursor methods index that table through CursorRow, so LineCursor
 * clamps the rows after each refill. Values stay in thousandths of the display unit until they
 * become text.
 */
#include "axes/profile_graph_view.h"

#include <cmath>

#include "shell/core/shared_procedures.h"

namespace korvane::axes {

namespace {

constexpr double kCountsPerTurn = 65536;
constexpr double kTorqueValueOfScale = 32768;
constexpr double kFullScaleLimit = 999999999;   // thousandths

// Halves to even, as the zoom rectangle's edges are rounded.
float roundEdge(double value) { return static_cast<float>(std::nearbyint(value)); }

QString thousandths(double value) { return QString::number(value / 1000, 'f', 3); }

} // namespace

double TraceValue(int trace, const ProfilePoints& points, int j)
{
    const ProfilePoint& p = points[j];
    double value = 0;
    switch (trace) {
    case AngleTrace:
        // The factor 1000.0 comes first so that the whole product is computed in double. A
        // Position of 16384 gives 90000, which is 90 degrees.
        value = p.Position * 1000.0 * 360 / kCountsPerTurn;
        break;
    case VelocityTrace:
        value = p.Velocity * 1000.0;
        break;
    case TorqueTrace:
        // The header's torque is in tenths of a newton metre: with 50 there, a point value of
        // 16384 gives 2500, shown as 2.500 Nm.
        value = p.Torque * 1000.0 * points[0].Torque / 10 / kTorqueValueOfScale;
        break;
    default:
        break;
    }
    return static_cast<float>(value);
}

std::optional<double> TracePercent(const ProfileTrace& trace, double value)
{
    if (trace.FullScale == 0)
        return std::nullopt;
    // A negative full scale, as build stores for a trace with no value above 0, turns the trace
    // over: -1500 of -3000 is 50 %.
    double p = value * 100 / trace.FullScale;
    // Squeezes -100 to 100 into 0 to 100: -100 % lands on 0, 0 % on 50 and 50 % on 75.
    if (trace.Mode == TraceBipolar)
        p = p / 2 + 50;
    return p;
}

std::int16_t NextTraceMode(std::int16_t mode)
{
    switch (mode) {
    case TraceOff:
        return TraceUnipolar;
    case TraceUnipolar:
        return TraceBipolar;
    default:
        return TraceOff;
    }
}

QString TraceModeLabel(std::int16_t mode)
{
    switch (mode) {
    case TraceUnipolar:
        return QStringLiteral("100%]");
    case TraceBipolar:
        return QStringLiteral("±100%]");
    default:
        return QStringLiteral("OFF]");
    }
}

double FullScaleFromText(const QString& text)
{
    // Clamped in thousandths before rounding: 12.3456 becomes 12345.6, is stored as 12346 and
    // shows as 12.346.
    const double v = shell::Clamp(shell::SafeCDbl(text) * 1000, -kFullScaleLimit, kFullScaleLimit);
    // Stored as shown: three decimals of the display unit.
    return std::round(v);
}

QString FullScaleText(double fullScale) { return thousandths(fullScale); }

void ProfileGraphView::setScales(const ProfileGraphData& record, const std::optional<QRectF>& zoom,
                                 const QString& fontName, std::uint8_t fontStyle)
{
    const QString format = zoom ? QStringLiteral("0.0") : QStringLiteral("0");
    // The zoomed branch leaves the time axis's subdivisions as the last full view set them.
    if (zoom) {
        TimeAxis.Min = roundEdge(zoom->left());
        TimeAxis.Max = roundEdge(zoom->left() + zoom->width());
        LeftAxis.Min = roundEdge(zoom->top());
        LeftAxis.Max = roundEdge(zoom->top() + zoom->height());
    } else {
        TimeAxis.Min = static_cast<float>(record.TimeMin);
        TimeAxis.Max = static_cast<float>(record.TimeMax);
        TimeAxis.Subdivisions = record.Subdivisions;
        LeftAxis.Min = 0;
        LeftAxis.Max = 100;
    }
    LeftAxis.Subdivisions = 10;
    // Puts the bipolar scale beside the left one, as the inverse of TracePercent's halving: left 0
    // to 100 gives -100 to 100, a zoom to 50 to 75 gives 0 to 50.
    RightAxis.Min = 2 * LeftAxis.Min - 100;
    RightAxis.Max = 2 * LeftAxis.Max - 100;
    RightAxis.Subdivisions = 10;
    for (recorder::PlotAxis* axis : {&TimeAxis, &LeftAxis, &RightAxis}) {
        axis->Format = format;
        axis->Color = 0;
        axis->TickLength = -50;
        axis->FontName = fontName;
        axis->FontSize = 9;
        axis->FontStyle = fontStyle;
    }
}

std::vector<GraphSegment> ProfileGraphView::tracePass(const ProfileGraphData& record, const ProfilePoints& points,
                                                      bool backward)
{
    std::vector<GraphSegment> segments;
    const int n = lastIndex(points);
    if (n < 1)
        return segments;
    // Points 1 to n - 1 are drawn, so n rows are enough for each trace; the zeros stay in the
    // columns of traces that are off.
    PlotPoints.assign(static_cast<std::size_t>(n), {0, 0, 0, 0});
    int drawn = 0;
    for (int t = 0; t < kGraphTraces; ++t) {
        const ProfileTrace& trace = record.Traces[static_cast<std::size_t>(t)];
        if (trace.Mode == TraceOff)
            continue;
        bool first = true;
        bool pastEdge = false;
        int c = 0;
        double lastX = 0;
        std::optional<double> lastP;
        for (int k = 1; k <= n - 1; ++k) {
            // Walks a backward profile from its last point, so the times rise: with n = 4 the
            // order is 3, 2, 1.
            const int j = backward ? n - k : k;
            const double x = points[j].Time;
            const double v = TraceValue(t, points, j);
            const std::optional<double> p = TracePercent(trace, v);
            // Only times decide which points get a row, never the trace's values, so row c belongs
            // to the same point in each trace's pass.
            if (!pastEdge && x >= TimeAxis.Min) {
                if (x > TimeAxis.Max)
                    pastEdge = true;
                PlotPoints[static_cast<std::size_t>(c)][0] = x;
                PlotPoints[static_cast<std::size_t>(c)][static_cast<std::size_t>(t + 1)] = v;
                // A trace without a scale has no percentage and draws nothing, yet its values
                // still enter the table for the cursors.
                if (!first && p && lastP)
                    segments.push_back({t, lastX, *lastP, x, *p});
                ++c;
            }
            // Updated for points outside the view as well: with points at 10 and 20 ms and a view
            // from 15, the first segment starts at 10.
            lastX = x;
            lastP = p;
            first = false;
        }
        drawn = c;
    }
    // At least one row has to remain, since the cursor methods index the table without a check of
    // their own.
    PlotPoints.resize(static_cast<std::size_t>(std::max(drawn, 1)));
    if (drawn == 0)
        PlotPoints.front() = {0, 0, 0, 0};
    // The table may have become shorter, so both cursors are pulled back into it.
    LineCursor(-1, 0);
    LineCursor(-2, 0);
    return segments;
}

int ProfileGraphView::LineCursor(int which, int row)
{
    if (which == 0) {
        CursorRow = {0, 0};
        PlotPoints.assign(1, {0, 0, 0, 0});
        return 0;
    }
    // Both signs name the same cursor: 1 and -1 give index 0, 2 and -2 give index 1.
    const int cursor = std::abs(which) - 1;
    if (cursor > 1)
        return 0;
    int& r = CursorRow[static_cast<std::size_t>(cursor)];
    if (which > 0)
        r = row;
    // With five rows, row 7 becomes 4 and row -3 becomes 0.
    r = std::max(0, std::min(r, rows() - 1));
    return r;
}

double ProfileGraphView::cursorTime(int cursor) const
{
    return PlotPoints[static_cast<std::size_t>(CursorRow[static_cast<std::size_t>(cursor)])][0];
}

QString ProfileGraphView::cursorValue(int i) const
{
    // Time is kept in ms, so the same division by 1000 that gives display units gives seconds in
    // row 0.
    return thousandths(PlotPoints[static_cast<std::size_t>(CursorRow[0])][static_cast<std::size_t>(i)]);
}

QString ProfileGraphView::cursorDifference(int i) const
{
    const double first = PlotPoints[static_cast<std::size_t>(CursorRow[0])][static_cast<std::size_t>(i)];
    const double second = PlotPoints[static_cast<std::size_t>(CursorRow[1])][static_cast<std::size_t>(i)];
    // Second minus first, so the sign tells the side: cursors at 1000 and 250 ms give "@-0.750".
    return QStringLiteral("@") + thousandths(second - first);
}

} // namespace korvane::axes
