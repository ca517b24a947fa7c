#pragma once
// The design places some windows at a point of the main window's client area,
// given in twips; without a main window the point counts from the screen's corner.

class QWidget;

namespace korvane::shell {

void PlaceInClientArea(QWidget& window, int leftTwips, int topTwips);

} // namespace korvane::shell
