#pragma once
// A graph's picture box: a rectangle of the window's surface with its own
// user coordinate system (left, top, width, height in data units; y grows
// upwards when the height is negative) and its own line width and style.
// The rectangle includes its far edges, so a line on the right or bottom
// edge of the coordinate system is drawn on the box's last pixel column or row.

#include <cstdint>

#include <QRectF>

#include "recorder/plot_surface.h"

namespace korvane::recorder {

class PlotBox {
public:
    // rect in twips of the window's surface; the coordinate system starts as
    // twips of the box.
    PlotBox(PlotSurface& window, const QRectF& rect);

    const QRectF& rect() const { return rect_; }

    double ScaleLeft = 0;
    double ScaleTop = 0;
    double ScaleWidth = 0;
    double ScaleHeight = 0;
    int DrawWidth = 1;
    int DrawStyle = LineSolid;
    std::int32_t BackColor = 0xFFFFFF;

    // False while the coordinate system has no extent in x or y: nothing can be mapped.
    bool hasScale() const { return ScaleWidth != 0 && ScaleHeight != 0; }
    // A point of the coordinate system on the window's surface.
    QPointF toWindow(double x, double y) const;

    // A line between two points of the coordinate system, in the colour with
    // the box's line width and style, clipped to the box.
    void line(double x1, double y1, double x2, double y2, std::int32_t colour);
    // Fills the box with its background colour.
    void clear();

private:
    QRectF clipRect() const;

    PlotSurface& window_;
    QRectF rect_;
};

} // namespace korvane::recorder
