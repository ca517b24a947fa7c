/*
 * Converts between tab-separated clipboard text and rows of cells, reading line by line until the
 * text or the table ends.
 */
#include "axes/clipboard_table.h"

namespace korvane::axes {

std::vector<QStringList> parseClipboardTable(const QString& text)
{
    std::vector<QStringList> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        if (end < 0)
            end = text.size();
        QStringView line = QStringView(text).mid(start, end - start);
        if (line.endsWith(u'\r'))
            line.chop(1);
        // A line holding just a CR is empty by now and ends the table too.
        if (line.isEmpty())
            break;
        const bool lastLine = line.endsWith(u'\t');
        if (lastLine)
            line.chop(1);
        QStringList cells;
        for (QStringView cell : line.split(u'\t'))
            cells.append(cell.toString());
        lines.push_back(std::move(cells));
        if (lastLine)
            break;
        start = next;
    }
    return lines;
}

QString clipboardLine(const QStringList& cells)
{
    return cells.join(u'\t') + QStringLiteral("\r\n");
}

} // namespace korvane::axes
