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
        if (line.endsWith(u'\t'))
            line.chop(1);
        QStringList cells;
        if (!line.isEmpty())
            for (QStringView cell : line.split(u'\t'))
                cells.append(cell.toString());
        lines.push_back(std::move(cells));
        start = next;
    }
    return lines;
}

QString clipboardLine(const QStringList& cells)
{
    return cells.join(u'\t') + QStringLiteral("\r\n");
}

} // namespace korvane::axes
