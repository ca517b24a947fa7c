#pragma once
// The error window's layout: its default size and column widths, what it
// opens with from the stored layout, and its place over the main window.
// Sizes in twips.

#include "monitor/sdo_error_rows.h"
#include "shell/core/shared_state.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <optional>

namespace korvane::monitor {

using ErrorGridWidths = std::array<int, kErrorGridColumns>;

inline constexpr ErrorGridWidths kDefaultErrorGridWidths = {500, 1400, 800, 800, 4300, 800, 3000, 1000, 800};
inline constexpr QSize kDefaultErrorWindowSize{8175, 3900};

// The stored column widths; none when any is missing (0, as in fresh
// settings): the window then opens with the default ones rather than with
// invisible columns.
std::optional<ErrorGridWidths> StoredColumnWidths(const shell::ErrorFormLayout& stored);

// The stored size; the default one for a size that is not positive.
QSize OpeningWindowSize(const shell::ErrorFormLayout& stored);

// Top left corner of a window of `size`: centred across the main window and
// at a third of its height.
QPoint PlaceOverMainWindow(const QRect& mainWindow, const QSize& size);

} // namespace korvane::monitor
