/*
 * Writes an axis value beside the plot by moving the surface's current position step by step: to
 * the division, along the tick or gap, then to the text's top left corner. SetAxisFont has to run
 * first, because the text is measured and printed with whatever font and colour the surface holds.
 */
#include "recorder/plot_axis_values.h"

#include "monitor/user_value_format.h"

#include <algorithm>

namespace korvane::recorder {

void SetAxisFont(PlotSurface& surface, const PlotAxis& axis)
{
    surface.setFont(axis.FontName, axis.FontSize, axis.FontStyle);
    surface.ForeColor = axis.Color;
}

QString AxisValueText(const PlotAxis& axis, double value)
{
    return monitor::FormatUserValue(value, axis.Format);
}

QRectF WriteAxisValue(PlotSurface& surface, const PlotAxis& axis, int side, QPointF start, const QString& text,
                      double leftmost)
{
    // Gaps and text offsets in twips.
    constexpr double kTextGap = 20;
    constexpr double kOuterGap = 10;
    const double tick = axis.TickLength;
    const double w = surface.textWidth(text);
    const double h = surface.textHeight(text);
    surface.CurrentX = start.x();
    surface.CurrentY = start.y();
    switch (side) {
    case SideBottom:
        // lineTo leaves the current position at the tick's end, so both branches end at the same
        // kind of point. With TickLength -50 nothing is drawn and the text starts 50 twips below
        // the edge.
        if (tick >= 0)
            surface.lineTo({start.x(), start.y() + tick}, axis.Color);
        else
            surface.CurrentY += -tick;
        surface.CurrentX -= w / 2;
        break;
    case SideRight:
        if (tick >= 0)
            surface.lineTo({start.x() + tick, start.y()}, axis.Color);
        else
            surface.CurrentX += -tick;
        surface.CurrentY -= h / 2;
        surface.CurrentX += kTextGap;
        break;
    case SideTop:
        if (tick >= 0)
            surface.lineTo({start.x(), start.y() - tick}, axis.Color);
        else
            surface.CurrentY -= -tick + kOuterGap;
        surface.CurrentX -= w / 2;
        surface.CurrentY -= h;
        break;
    case SideLeft:
        if (tick >= 0)
            surface.lineTo({start.x() - tick, start.y()}, axis.Color);
        else
            surface.CurrentX -= -tick + kOuterGap;
        surface.CurrentY -= h / 2;
        surface.CurrentX -= w + kTextGap;
        break;
    // An unknown side prints nothing and returns an empty rectangle.
    default:
        return {};
    }
    // Applied after the tick is drawn, so only the text shifts.
    surface.CurrentX = std::max(surface.CurrentX, leftmost);
    // Taken before print, which moves the current position.
    const QRectF taken(surface.CurrentX, surface.CurrentY, w, h);
    surface.print(text);
    return taken;
}

} // namespace korvane::recorder
