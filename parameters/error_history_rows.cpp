/*
 * Turns error-history entries into tab-separated grid rows with fitting titles and widths. List 0
 * has two columns and every other number three; text, titles and widths each make that choice
 * themselves, so a column change must be made in all three.
 */
#include "parameters/error_history_rows.h"

#include "shell/core/shared_procedures.h"


namespace korvane::parameters {

namespace {
QString hex2(std::uint8_t byte) { return shell::FormatHex(byte, 2); }
} // namespace

QString ErrorHistoryRowText(int list, const comm::ErrorHistoryEntry& e)
{
    const QString code = shell::FormatHex(e.ErrorCode, 4);
    const QString gap = QStringLiteral("  ");
    // The bytes are printed highest index first: Data[0] = 34h and Data[1] = 12h read as 12 34.
    if (list == 0)
        return code + QLatin1Char('\t') + hex2(e.Data[1]) + gap + hex2(e.Data[0]);
    return code + QLatin1Char('\t') + hex2(e.ErrorRegister) + QLatin1Char('\t') + hex2(e.Data[4]) + gap
        + hex2(e.Data[3]) + gap + hex2(e.Data[2]) + gap + hex2(e.Data[1]) + gap + hex2(e.Data[0]);
}

QStringList ErrorHistoryColumns(int list)
{
    if (list == 0)
        return {QStringLiteral("Code"), QStringLiteral("Add.")};
    return {QStringLiteral("Code"), QStringLiteral("Reg."), QStringLiteral("Add.")};
}

std::vector<int> ErrorHistoryColumnWidths(int list, int widthTwips)
{
    // A width of 4256 leaves 4000, split into 1000, 1000 and 2000 for three columns.
    const int room = widthTwips - 256;
    if (list == 0)
        return {room / 2, room / 2};
    return {room / 4, room / 4, room / 2};
}

std::vector<ErrorHistoryRow> ErrorHistoryRows(int list, const comm::ErrorHistory& history)
{
    std::vector<ErrorHistoryRow> rows;
    for (int p : history.newestFirst())
        rows.push_back({p, ErrorHistoryRowText(list, history.at(p))});
    return rows;
}

} // namespace korvane::parameters
