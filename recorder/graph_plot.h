#pragma once
// The graph procedures on the screen: a picture box's coordinate system from
// two axes, its grid, the axis values written on the window around it, and
// curve segments clipped to it. Order: SetPlotScale, then the grids and the
// axes, then any number of curve segments.

#include <QRectF>

#include <cstdint>
#include <limits>
#include <vector>

#include "recorder/plot_axis.h"
#include "recorder/plot_box.h"
#include "recorder/plot_surface.h"

namespace korvane::recorder {

// x runs from x.Min (left) to x.Max (right), y from y.Min (bottom) to y.Max
// (top). An axis with Min equal to Max gets Max = Min + 1 first. With clear
// the box is cleared afterwards.
void SetPlotScale(PlotBox& box, PlotAxis& x, PlotAxis& y, bool clear);

// Grid lines i = 1 to Subdivisions over the box's current coordinate system,
// the last one on the far edge: vertical for an even side, horizontal for an
// odd one. The box's line width and style are restored afterwards.
void DrawPlotGrid(PlotBox& box, const PlotAxis& axis, int side, std::int32_t colour, int lineStyle,
                  int lineWidth);

// Sets the window's font and colour from the axis and the box's coordinate
// system along the axis to its range (x for sides 0 and 2, y for 1 and 3),
// then writes the Subdivisions + 1 values beside that side of the box. An
// axis with an empty range (Min equal to Max) is no scale: the box keeps its
// coordinate system and no value is written; so does an axis without subdivisions.
// No text starts left of `leftmost` (twips; see WriteAxisValue). The
// rectangles the values take, in their order.
std::vector<QRectF> DrawPlotAxes(PlotSurface& window, PlotBox& box, const PlotAxis& axis, int side,
                                 double leftmost = -std::numeric_limits<double>::infinity());

// One segment in the box's coordinate system, in the colour with the box's
// line width and style, cut at the box's edges; a segment on an edge is drawn.
void DrawPlotCurve(PlotBox& box, double x1, double y1, double x2, double y2, std::int32_t colour);

} // namespace korvane::recorder
