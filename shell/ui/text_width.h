#pragma once
// Labels that show a changing text are as wide as the widest text they can
// show, so that no character is clipped and no neighbour moves when the text
// changes. A number box holds the widest value of its type: a digit that is
// clipped would turn 11803716 into a plausible 1180371.

#include <QString>

class QLabel;

namespace korvane::shell {

// The widest texts of a signed 32-bit value, shown whole and in tenths.
inline const QString kWidestWhole32 = QStringLiteral("-2147483648");
inline const QString kWidestTenths32 = QStringLiteral("-214748364.8");

// Makes the label at least as wide as it asks to be for `text`, frame and
// indent included; its own text stays.
void holdWidthFor(QLabel& label, const QString& text);

} // namespace korvane::shell
