#pragma once
// A list box in the fixed-pitch font, for file lists whose columns line up.

#include <QString>

class QListWidget;
class QWidget;

namespace korvane::shell {

QListWidget* fixedPitchList(QWidget* parent, const QString& name, const QString& toolTip);

} // namespace korvane::shell
