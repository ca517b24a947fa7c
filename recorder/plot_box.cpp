/*
 * Maps a graph's data units onto a rectangle of the window surface and draws there, clipped to
 * that rectangle plus one device pixel.
 */
#include "recorder/plot_box.h"

namespace korvane::recorder {

PlotBox::PlotBox(PlotSurface& window, const QRectF& rect)
    : ScaleWidth(rect.width())
    , ScaleHeight(rect.height())
    , window_(window)
    , rect_(rect)
{
}

QPointF PlotBox::toWindow(double x, double y) const
{
    // A negative ScaleHeight flips y: with ScaleTop 100 and ScaleHeight -100, y 100 lands on the
    // top edge and y 0 on the bottom.
    return {rect_.left() + (x - ScaleLeft) * rect_.width() / ScaleWidth,
            rect_.top() + (y - ScaleTop) * rect_.height() / ScaleHeight};
}

QRectF PlotBox::clipRect() const
{
    return rect_.adjusted(0, 0, window_.pixelWidth(), window_.pixelHeight());
}

void PlotBox::line(double x1, double y1, double x2, double y2, std::int32_t colour)
{
    if (!hasScale())
        return;
    window_.line(toWindow(x1, y1), toWindow(x2, y2), colour, DrawWidth, DrawStyle, clipRect());
}

void PlotBox::clear()
{
    window_.fill(clipRect(), BackColor);
}

} // namespace korvane::recorder
