#pragma once
// The rows of the two error-history grids: the text of an entry, and which
// ring positions a grid lists, newest first. Every row remembers the ring
// position it shows, so a selected row always names its own entry however
// many entries arrived after it was put into the grid.

#include "comm/error_history.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace korvane::parameters {

struct ErrorHistoryRow {
    int position = 0;   // ring position of the entry
    QString text;       // cells separated by a tab
};

// List 0: the pre-defined error field; list 1: the emergency messages.
QString ErrorHistoryRowText(int list, const comm::ErrorHistoryEntry& entry);
// The column titles of a grid.
QStringList ErrorHistoryColumns(int list);
// Column widths in twips of a grid `widthTwips` wide.
std::vector<int> ErrorHistoryColumnWidths(int list, int widthTwips);
// Every entry a list holds, newest first, as the grid lists them when it is built.
std::vector<ErrorHistoryRow> ErrorHistoryRows(int list, const comm::ErrorHistory& history);

} // namespace korvane::parameters
