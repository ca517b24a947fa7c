/*
 * Checks the stored layout before the error window uses it and computes where the window opens.
 */
#include "monitor/error_window_layout.h"

namespace korvane::monitor {

std::optional<ErrorGridWidths> StoredColumnWidths(const shell::ErrorFormLayout& stored)
{
    ErrorGridWidths widths{};
    for (int c = 0; c < kErrorGridColumns; ++c) {
        const int width = stored.ColWidth[static_cast<std::size_t>(c)];
        // One unusable width rejects the whole set, so stored and default widths are never mixed.
        if (width <= 0)
            return std::nullopt;
        widths[static_cast<std::size_t>(c)] = width;
    }
    return widths;
}

QSize OpeningWindowSize(const shell::ErrorFormLayout& stored)
{
    if (stored.Width <= 0 || stored.Height <= 0)
        return kDefaultErrorWindowSize;
    return {stored.Width, stored.Height};
}

QPoint PlaceOverMainWindow(const QRect& mainWindow, const QSize& size)
{
    // With a main window at left 1000 and 12000 wide, a window 8000 wide starts at 6000 + 1000 -
    // 4000 = 3000.
    return {mainWindow.width() / 2 + mainWindow.left() - size.width() / 2,
            mainWindow.height() / 3 + mainWindow.top() - size.height() / 2};
}

} // namespace korvane::monitor
