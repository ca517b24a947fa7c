#pragma once
// The clipboard's plain-text table: one line per grid row, cells separated by
// one tab. Lines end in CR LF when written; when read, a line may end in LF or
// CR LF, the last line may have no end, and a tab at the end of a line adds no
// cell. Reading always consumes the whole text, whatever bytes it holds.

#include <vector>

#include <QString>
#include <QStringList>

namespace korvane::axes {

// The lines of the text, each as its cells; an empty line, or one that holds
// only a tab, has no cell.
std::vector<QStringList> parseClipboardTable(const QString& text);

// One line as the clipboard carries it: the cells joined by tabs, then CR LF.
QString clipboardLine(const QStringList& cells);

} // namespace korvane::axes
