#pragma once
// The motion-profile graph without its widgets: the three axes of the full
// or the zoomed view, the trace pass (each point's value and percentage, the
// segments to draw and the table of drawn points), the two cursors and the
// texts of the trace controls. The window and the printout draw from it.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <QRectF>
#include <QString>

#include "axes/profile_graph_data.h"
#include "axes/profile_points.h"
#include "recorder/plot_axis.h"

namespace korvane::axes {

inline constexpr int kGraphTraces = 3;   // angle, velocity, torque

// One segment of a trace in plot units: time in ms, percent of the left axis.
struct GraphSegment {
    int trace = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The trace's value at point j in thousandths of its display unit (degree,
// RPM, newton metre); the torque scales with the header's torque.
double TraceValue(int trace, const ProfilePoints& points, int j);
// The value as a percentage of the left axis: a bipolar trace uses both
// halves, its zero on 50. None while the full scale is 0: the trace has no scale.
std::optional<double> TracePercent(const ProfileTrace& trace, double value);

// The trace mode a click on its check box moves to: off, 100 %, ±100 %, off.
std::int16_t NextTraceMode(std::int16_t mode);
// "OFF]", "100%]" or "±100%]".
QString TraceModeLabel(std::int16_t mode);

// A 100 % box's text read as the trace's full scale, clamped to ±999999.999
// of the display unit; unreadable text is 0.
double FullScaleFromText(const QString& text);
// The full scale as the box shows it: the display unit with three decimals.
QString FullScaleText(double fullScale);

class ProfileGraphView {
public:
    recorder::PlotAxis TimeAxis;
    recorder::PlotAxis LeftAxis;
    recorder::PlotAxis RightAxis;
    // One row per drawn point, rising time: the time (ms) and the three
    // traces' values; a trace that is off keeps 0.
    std::vector<std::array<double, 4>> PlotPoints{{0, 0, 0, 0}};
    std::array<int, 2> CursorRow{};

    // The full view of the record, or the zoomed rectangle (plot units, y up:
    // left, bottom, width, height) with its edges rounded to whole numbers.
    void setScales(const ProfileGraphData& record, const std::optional<QRectF>& zoom, const QString& fontName,
                   std::uint8_t fontStyle);

    // The traces that are on, over the points in rising time (a backward
    // profile from its last point). Points left of the view start the first
    // segment; the first point right of it ends the trace. Fills PlotPoints
    // and keeps both cursors in it.
    std::vector<GraphSegment> tracePass(const ProfileGraphData& record, const ProfilePoints& points,
                                        bool backward);

    // which 0: both cursors and the table back to one row of zeros; -1 or
    // -2 keeps cursor 1 or 2, 1 or 2 sets it to row; the row is clamped into
    // the table. Returns the cursor's row.
    int LineCursor(int which, int row);
    // The time (ms) a cursor stands on.
    double cursorTime(int cursor) const;
    // Panel row i (0 time, 1 to 3 the traces): the value at the first cursor,
    // and "@" with the difference to the second, in seconds or display units.
    QString cursorValue(int i) const;
    QString cursorDifference(int i) const;

private:
    int rows() const { return static_cast<int>(PlotPoints.size()); }
};

} // namespace korvane::axes
