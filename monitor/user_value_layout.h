#pragma once
// Where the controls of the user value window stand for a window size, and
// the column widths it opens with; all in twips.

#include "shell/core/shared_state.h"

#include <array>
#include <optional>

namespace korvane::monitor {

// The widths of columns 0 to 7 of both grids after "Default vis.".
inline constexpr std::array<int, 8> kDefaultColumnWidths{2000, 1900, 500, 1000, 700, 700, 1000, 1000};
// The window size after "Default vis.".
inline constexpr int kDefaultWindowWidth = 11000;
inline constexpr int kDefaultWindowHeight = 5000;
// The design sizes of the buttons.
inline constexpr int kListButtonWidth = 1455;
inline constexpr int kListButtonHeight = 375;
inline constexpr int kDefaultVisWidth = 1080;
inline constexpr int kSmallButtonHeight = 315;
inline constexpr int kWhatsThisWidth = 375;

// The stored width of column `column` of grid `grid`; none for a stored 0
// (never stored, or dragged shut): the column then opens at its default width.
std::optional<int> StoredColumnWidth(const shell::UserValueFormLayout& layout, int grid, int column);
// Stores a width where StoredColumnWidth reads it.
void StoreColumnWidth(shell::UserValueFormLayout& layout, int grid, int column, int width);

struct TwipRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct UserValueLayout {
    std::array<TwipRect, 2> grids;
    std::array<int, 2> labelTops{};
    std::array<TwipRect, 2> reWriteButtons;   // add, delete of the upper grid
    std::array<TwipRect, 2> actualButtons;    // add, delete of the lower grid
    TwipRect defaultVis;
    TwipRect whatsThis;
};

// The controls for a window of outer width and height and inner height.
// Buttons wider than their design (a larger font) take their room from the grids.
UserValueLayout ArrangeUserValueWindow(int outerWidth, int outerHeight, int innerHeight,
                                       int listButtonWidth = kListButtonWidth,
                                       int defaultVisWidth = kDefaultVisWidth);

} // namespace korvane::monitor
