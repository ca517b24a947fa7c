#pragma once
// How an axis writes its values beside a plot rectangle, the same on the
// screen and on the printer: the axis font and colour, and one value at its
// division with its tick or gap.

#include <QPointF>
#include <QRectF>
#include <QString>

#include "recorder/plot_axis.h"
#include "recorder/plot_surface.h"

#include <limits>

namespace korvane::recorder {

// Sets the surface's font and foreground colour from the axis; they stay set.
void SetAxisFont(PlotSurface& surface, const PlotAxis& axis);

// Writes the value text of one division whose point on the plot's edge is
// start (twips): a tick of TickLength away from the plot, or with a negative
// TickLength a gap of that size instead, then the text placed for the side.
// A text that would start left of `leftmost` starts there instead, its tick
// staying at the division. The rectangle the text takes (twips).
QRectF WriteAxisValue(PlotSurface& surface, const PlotAxis& axis, int side, QPointF start, const QString& text,
                      double leftmost = -std::numeric_limits<double>::infinity());

// The text of a value in the axis's number format.
QString AxisValueText(const PlotAxis& axis, double value);

} // namespace korvane::recorder
