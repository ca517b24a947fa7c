#pragma once
// Makes the main window open the axis window of this folder in place of its
// stand-in. Called once at program start.

namespace korvane::axes {

void installAxisWindows();

} // namespace korvane::axes
