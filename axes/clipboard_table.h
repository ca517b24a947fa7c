#pragma once
// The clipboard's plain-text table: one line per grid row, cells separated by
// one tab. Lines end in CR LF when written; when read, a line may end in LF or
// CR LF and the last line may have no end. The table ends at an empty line,
// and with the line that ends in a tab (whose tab adds no cell): what follows
// is no part of it. Reading takes any bytes and always comes to an end.

#include <vector>

#include <QString>
#include <QStringList>

namespace korvane::axes {

// The lines of the table, each as its cells; a line that holds only a tab
// has one empty cell.
std::vector<QStringList> parseClipboardTable(const QString& text);

// One line as the clipboard carries it: the cells joined by tabs, then CR LF.
QString clipboardLine(const QStringList& cells);

} // namespace korvane::axes
