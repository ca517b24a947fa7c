/*
 * Works out the control positions of the user value window from its size, and reads and writes
 * column widths in the stored form layout. Both width functions go through slot, so they agree on
 * the place.
 */
#include "monitor/user_value_layout.h"

#include <algorithm>

namespace korvane::monitor {

namespace {

// Eight widths for each grid, the upper grid first: grid 1, column 2 is slot 10.
std::size_t slot(int grid, int column)
{
    return static_cast<std::size_t>(grid * 8 + column);
}

} // namespace

std::optional<int> StoredColumnWidth(const shell::UserValueFormLayout& layout, int grid, int column)
{
    const int stored = layout.ColWidth.at(slot(grid, column));
    return stored > 0 ? std::optional<int>(stored) : std::nullopt;
}

void StoreColumnWidth(shell::UserValueFormLayout& layout, int grid, int column, int width)
{
    layout.ColWidth.at(slot(grid, column)) = width;
}

UserValueLayout ArrangeUserValueWindow(int outerWidth, int outerHeight, int innerHeight, int listButtonWidth,
                                       int defaultVisWidth)
{
    // Narrower buttons give 0 here, so the grids shrink for wide buttons but do not grow for
    // narrow ones.
    const int wider = std::max(0, listButtonWidth - kListButtonWidth);
    UserValueLayout l;
    for (int i = 0; i < 2; ++i) {
        l.grids[i] = {30, i * (innerHeight / 2) + 360, outerWidth - 1710 - wider, outerHeight / 2 - 610};
        l.labelTops[i] = i * (innerHeight / 2) + 120;
    }
    // The grids start at 30, so this leaves a gap of 60 beside them.
    const int left = l.grids[0].width + 90;
    l.reWriteButtons[0] = {left, 360, listButtonWidth, kListButtonHeight};
    l.reWriteButtons[1] = {left, 360 + 495, listButtonWidth, kListButtonHeight};
    l.actualButtons[0] = {left, innerHeight / 2 + 360, listButtonWidth, kListButtonHeight};
    l.actualButtons[1] = {left, innerHeight / 2 + 360 + 495, listButtonWidth, kListButtonHeight};
    l.defaultVis = {left, 20, defaultVisWidth, kSmallButtonHeight};
    l.whatsThis = {left + defaultVisWidth, 20, kWhatsThisWidth, kSmallButtonHeight};
    return l;
}

} // namespace korvane::monitor
