#pragma once
// The help topics of the profile graph window: What's-This help on its plot,
// trace boxes, values for 100 % and cursor panel.

#include <QString>

namespace korvane::axes {

inline constexpr int kHelpProfileGraphPlot = 1200;
inline constexpr int kHelpProfileGraphTraces = 1201;
inline constexpr int kHelpProfileGraphFullScale = 1202;
inline constexpr int kHelpProfileGraphCursors = 1203;

// The text of a topic; empty for a topic that is not one of these.
QString ProfileGraphHelpText(int topic);

} // namespace korvane::axes
