/*
 * Tracks a zoom rectangle from press through drag to release, which hides it and returns it if it
 * is large enough; without a press, drag and release do nothing.
 */
#include "recorder/graph_zoom.h"

#include "shell/core/shared_procedures.h"

namespace korvane::recorder {

void GraphZoom::press(double x, double y)
{
    rect_ = {x, y, 0, 0};
    visible_ = true;
}

void GraphZoom::drag(double x, double y, const GraphScale& scale)
{
    if (!visible_)
        return;
    // Height counts downwards while y grows upwards: from top 80 to y 30 is 50, limited to 80 on a
    // scale of 100 to 0.
    rect_.height = shell::Clamp(rect_.top - y, 1.0, rect_.top - (scale.top + scale.height));
    rect_.width = shell::Clamp(x - rect_.left, 1.0, scale.left + scale.width - rect_.left);
}

std::optional<ZoomRect> GraphZoom::release()
{
    if (!visible_)
        return std::nullopt;
    visible_ = false;
    if (rect_.width >= 1 && rect_.height >= 1)
        return rect_;
    return std::nullopt;
}

} // namespace korvane::recorder
