/*
 * Sets up a box's coordinate system from two axes and draws grid lines, axis values and curve
 * segments in it. The box's Scale fields are the shared state: SetPlotScale fills them, and the
 * grid and the value texts take their positions from them, so the scale has to come first.
 */
#include "recorder/graph_plot.h"

#include "recorder/plot_axis_values.h"

namespace korvane::recorder {

namespace {

// Even sides (0 and 2) carry the x axis, odd ones (1 and 3) the y axis.
bool isHorizontal(int side)
{
    return (side & 1) == 0;
}

// Changes the caller's axis, so DrawPlotAxes later sees the widened range too: 5 to 5 becomes 5 to
// 6.
void repairRange(PlotAxis& axis)
{
    if (axis.Min == axis.Max)
        axis.Max = axis.Min + 1;
}

} // namespace

void SetPlotScale(PlotBox& box, PlotAxis& x, PlotAxis& y, bool clear)
{
    repairRange(x);
    repairRange(y);
    box.ScaleLeft = x.Min;
    box.ScaleTop = y.Max;
    box.ScaleWidth = double(x.Max) - x.Min;
    // Negative for a rising axis, since y grows upwards: 0 to 100 gives ScaleTop 100 and
    // ScaleHeight -100. Converting first makes the subtraction run in double.
    box.ScaleHeight = double(y.Min) - y.Max;
    if (clear)
        box.clear();
}

void DrawPlotGrid(PlotBox& box, const PlotAxis& axis, int side, std::int32_t colour, int lineStyle,
                  int lineWidth)
{
    const int oldWidth = box.DrawWidth;
    const int oldStyle = box.DrawStyle;
    box.DrawWidth = lineWidth;
    box.DrawStyle = lineStyle;
    // The axis supplies just the number of steps. With four of them on a scale of 0 to 100 the
    // vertical lines stand at 25, 50, 75 and 100; zero steps skip the loop and its division.
    const int n = axis.Subdivisions;
    for (int i = 1; i <= n; ++i) {
        if (isHorizontal(side)) {
            const double x = box.ScaleLeft + box.ScaleWidth * i / n;
            box.line(x, box.ScaleTop, x, box.ScaleTop + box.ScaleHeight, colour);
        } else {
            const double y = box.ScaleTop + box.ScaleHeight * i / n;
            box.line(box.ScaleLeft, y, box.ScaleLeft + box.ScaleWidth, y, colour);
        }
    }
    box.DrawWidth = oldWidth;
    box.DrawStyle = oldStyle;
}

std::vector<QRectF> DrawPlotAxes(PlotSurface& window, PlotBox& box, const PlotAxis& axis, int side, double leftmost)
{
    SetAxisFont(window, axis);
    std::vector<QRectF> taken;
    // An empty range would leave the box without a coordinate system.
    if (axis.Min == axis.Max)
        return taken;
    if (isHorizontal(side)) {
        box.ScaleLeft = axis.Min;
        box.ScaleWidth = double(axis.Max) - axis.Min;
    } else {
        box.ScaleTop = axis.Max;
        box.ScaleHeight = double(axis.Min) - axis.Max;
    }
    const int n = axis.Subdivisions;
    // Without steps the division by n below would have no meaning. Font and scale are already set
    // by then.
    if (n == 0)
        return taken;
    const QRectF r = box.rect();
    for (int i = 0; i <= n; ++i) {
        double value = 0;
        QPointF start;
        if (isHorizontal(side)) {
            value = box.ScaleLeft + box.ScaleWidth * i / n;
            start = {r.left() + r.width() * i / n, side == SideBottom ? r.bottom() : r.top()};
        } else {
            // Value and position advance together from the top edge, where the axis has its
            // maximum: 100, 75, 50, 25, 0 for four steps.
            value = box.ScaleTop + box.ScaleHeight * i / n;
            start = {side == SideRight ? r.right() : r.left(), r.top() + r.height() * i / n};
        }
        taken.push_back(WriteAxisValue(window, axis, side, start, AxisValueText(axis, value), leftmost));
    }
    return taken;
}

void DrawPlotCurve(PlotBox& box, double x1, double y1, double x2, double y2, std::int32_t colour)
{
    box.line(x1, y1, x2, y2, colour);
}

} // namespace korvane::recorder
