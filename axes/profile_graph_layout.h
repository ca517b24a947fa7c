#pragma once
// Where the profile graph window puts its plot, in twips of the window, and
// when a resize lays the window out anew.

#include <QRect>

#include <optional>

namespace korvane::axes {

// The window's size at its load: the full width of the design, the screen's
// height less room for the main window's bars (outer twips).
QSize ProfileGraphLoadSize(int screenHeight);

// The plot within a window of that outer size: 600 from the left, 1080 from
// the top, and 1400 narrower and 2100 lower than the window, which leaves
// room for the axis values and the title around it.
QRect ProfileGraphPlotRect(int outerWidth, int outerHeight);

// The rule of the window's resizes. A minimised window keeps its layout and
// so does the first resize after it (a restore shows what was there); a
// window below 3100 high or 1500 wide keeps its layout too. Any other resize
// lays the window out anew, in the full view. A resize to the size it had
// already is no resize (a window system may follow a restore with one).
class ProfileGraphResize {
public:
    // True when this resize lays the window out anew.
    bool resized(bool minimised, int outerWidth, int outerHeight);

private:
    bool wasMinimised_ = false;
    std::optional<QSize> size_;
};

} // namespace korvane::axes
