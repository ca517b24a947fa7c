#pragma once
// A list box in the fixed-pitch font, for file lists whose columns line up,
// and rows that hold their text whole.

#include <QString>

class QAbstractItemView;
class QListWidget;
class QWidget;

namespace korvane::shell {

// With full-height rows.
QListWidget* fixedPitchList(QWidget* parent, const QString& name, const QString& toolTip);

// Makes the list at least as wide as a row of `columns` characters needs
// beside its frame and vertical scroll bar, so such rows show whole.
void holdColumns(QListWidget& list, int columns);

// Each row of `view` holds the full height of the view's font inside the
// frame a selected or focused row is drawn with, so that the underscores of
// file names stay visible on every row.
void giveRowsFullHeight(QAbstractItemView* view);

} // namespace korvane::shell
