#pragma once
// The zoom rectangle the user drags over the recorder graph with the left
// mouse button, in the graph's own units (x in ms, y in percent). It grows
// only to the right of and below the point where the button went down, is at
// least one unit in each direction once the mouse moved, and ends at the
// plot's right and bottom edges.

#include <QRectF>

#include <optional>

namespace korvane::recorder {

// The graph's coordinate system: left and top edge, width (to the right) and
// height (negative: the values grow upwards).
struct GraphScale {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// A rectangle of the graph: left edge, top edge (the larger value), width
// and height, both counted positive.
struct ZoomRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    bool operator==(const ZoomRect&) const = default;
};

class GraphZoom {
public:
    // Left button down at (x, y): an empty rectangle there, shown.
    void press(double x, double y);
    // The mouse moved with the left button held.
    void drag(double x, double y, const GraphScale& scale);
    // Left button up: the rectangle is hidden; the range to zoom to when it
    // was dragged to at least one unit each way.
    std::optional<ZoomRect> release();

    bool visible() const { return visible_; }
    const ZoomRect& rect() const { return rect_; }

private:
    ZoomRect rect_;
    bool visible_ = false;
};

} // namespace korvane::recorder
