#pragma once
// The help topics of the user value window: F1 and What's-This help on its
// grids and buttons.

#include <QString>

namespace korvane::monitor {

inline constexpr int kHelpReWriteGrid = 1901;
inline constexpr int kHelpActualGrid = 1902;
inline constexpr int kHelpDefaultVis = 1903;
inline constexpr int kHelpAddRow = 1904;
inline constexpr int kHelpDeleteRow = 1905;

// The text of a topic; empty for a topic that is not one of these.
QString UserValueHelpText(int topic);

} // namespace korvane::monitor
