/*
 * Computes the graph window's load size and plot rectangle, and decides from the remembered size
 * and minimised state whether a resize needs a new layout.
 */
#include "axes/profile_graph_layout.h"

namespace korvane::axes {

namespace {

constexpr int kLoadWidth = 10950;
constexpr int kMainWindowBars = 1815;
constexpr int kPlotLeft = 600;
constexpr int kPlotTop = 1080;
constexpr int kPlotWidthLess = 1400;
constexpr int kPlotHeightLess = 2100;
constexpr int kLayoutMinHeight = 3100;
constexpr int kLayoutMinWidth = 1500;

} // namespace

QSize ProfileGraphLoadSize(int screenHeight)
{
    return {kLoadWidth, screenHeight - kMainWindowBars};
}

QRect ProfileGraphPlotRect(int outerWidth, int outerHeight)
{
    return {kPlotLeft, kPlotTop, outerWidth - kPlotWidthLess, outerHeight - kPlotHeightLess};
}

bool ProfileGraphResize::resized(bool minimised, int outerWidth, int outerHeight)
{
    if (minimised) {
        wasMinimised_ = true;
        return false;
    }
    const QSize size(outerWidth, outerHeight);
    // Before the first stored resize size_ is empty and differs from every size.
    const bool layout = outerHeight >= kLayoutMinHeight && outerWidth >= kLayoutMinWidth && !wasMinimised_
                        && size_ != size;
    // Stored even when the answer is false, so a second resize to the restored size compares
    // equal.
    wasMinimised_ = false;
    size_ = size;
    return layout;
}

} // namespace korvane::axes
