/*
 * Keeps the profile grid as rows of stored points with optional cell texts on top. fill copies the
 * points in, the row commands change only rows_, and writeBack converts the written texts and puts
 * the rows back into the array. Between those two calls the grid and the point array may differ.
 * Row numbers are not stored but follow from the position, so inserting or deleting renumbers the
 * rows.
 */
#include "axes/profile_grid.h"

#include <algorithm>

#include "axes/clipboard_table.h"
#include "axes/profile_units.h"

namespace korvane::axes {

namespace {

const std::array<QString, ProfileGrid::kColumns> kTitles{
    QStringLiteral("Num"), QStringLiteral("y[°]"), QStringLiteral("n[RPM]"),
    QStringLiteral("a[RPM/ms]"), QStringLiteral("M[Nm]"), QStringLiteral("t[ms]")};

} // namespace

void ProfileGrid::fill(const ProfilePoints& points, bool backward)
{
    backward_ = backward;
    // Kept because cellText has no access to the array's header when it shows a torque.
    torqueScale_ = points[0].Torque;
    const int last = lastIndex(points);
    rows_.clear();
    for (int r = 1; r <= last - 1; ++r)
        rows_.push_back(Row{points[pointOfRow(r, last, backward)], {}});
}

QString ProfileGrid::cellText(int row, int column) const
{
    if (column < 0 || column >= kColumns)
        return {};
    if (row == 0)
        return kTitles[column];
    if (!isDataRow(row))
        return {};
    if (column == 0)
        return QString::number(row);
    const Row& r = rows_[row - 1];
    // A written text wins over the stored value, so the cell shows what was typed until writeBack
    // converts it.
    if (const auto& text = r.written[column - 1])
        return *text;
    return shownProfileValue(pointField(r.point, column - 1), column - 1, torqueScale_);
}

void ProfileGrid::setCellText(int row, int column, const QString& text)
{
    if (!isDataRow(row) || column < 1 || column >= kColumns)
        return;
    rows_[row - 1].written[column - 1] = text;
}

void ProfileGrid::insertZeroRow(int before)
{
    if (rowCount() >= kMaxRows)
        return;
    // rowCount() itself is allowed and appends: with three data rows, 4 or anything above it puts
    // the new row last.
    const int at = std::clamp(before, 1, rowCount());
    rows_.insert(rows_.begin() + (at - 1), Row{});
}

void ProfileGrid::deleteRow(int row)
{
    if (isDataRow(row))
        rows_.erase(rows_.begin() + (row - 1));
}

void ProfileGrid::deleteRows(int first, int last)
{
    // The rows below move up after each removal, so the next one to go is again at first.
    for (int k = first; k <= last; ++k)
        deleteRow(first);
}

QString ProfileGrid::cutRows(int first, int last)
{
    QString text;
    for (int r = first; r <= last; ++r) {
        QStringList cells;
        for (int c = 0; c < kColumns; ++c)
            cells.append(cellText(r, c));
        text += clipboardLine(cells);
    }
    // Deletes from the bottom so that the row numbers still to come stay valid. The text is
    // complete by then, which matters because column 0 shows positions. A title row in the range
    // is copied but not deleted.
    for (int r = last; r >= first; --r)
        deleteRow(r);
    return text;
}

QString ProfileGrid::copyCells(int r1, int c1, int r2, int c2) const
{
    QString text;
    for (int r = r1; r <= r2; ++r) {
        QStringList cells;
        for (int c = c1; c <= c2; ++c)
            cells.append(cellText(r, c));
        text += clipboardLine(cells);
    }
    return text;
}

void ProfileGrid::writeLine(Row& row, const QStringList& cells, int c1)
{
    for (int k = 0; k < cells.size(); ++k) {
        // Cells keep their place even where column 0 is skipped: from c1 = 0 a copied row number
        // is dropped and the second cell goes to column 1.
        const int column = c1 + k;
        if (column >= kColumns)
            break;
        if (column >= 1)
            row.written[column - 1] = cells[k];
    }
}

void ProfileGrid::paste(const QString& text, int r1, int c1)
{
    if (c1 < 0 || c1 >= kColumns)
        return;
    int row = std::max(r1, 1);
    for (const QStringList& cells : parseClipboardTable(text)) {
        if (!isDataRow(row))
            break;
        writeLine(rows_[row - 1], cells, c1);
        ++row;
    }
}

void ProfileGrid::fillIn(const QString& text, int r1, int c1)
{
    const std::vector<QStringList> lines = parseClipboardTable(text);
    const auto room = static_cast<std::size_t>(kMaxRows - rowCount());
    // The surplus is cut before inserting, so the first lines of the text are the ones kept.
    std::vector<Row> inserted(std::min(lines.size(), room));
    if (c1 >= 0 && c1 < kColumns)
        for (std::size_t k = 0; k < inserted.size(); ++k)
            writeLine(inserted[k], lines[k], c1);
    const int at = std::clamp(r1, 1, rowCount());
    rows_.insert(rows_.begin() + (at - 1), inserted.begin(), inserted.end());
}

void ProfileGrid::writeBack(ProfilePoints& points)
{
    // Counts the title row, so it is also the array's last index: three data rows give 4, and
    // points 1 to 3 are written.
    const int count = rowCount();
    points.resize(count);
    const std::int16_t scale = points[0].Torque;
    for (Row& row : rows_)
        for (int c = 0; c < kColumns - 1; ++c)
            if (auto& text = row.written[c]) {
                setPointField(row.point, c, storedProfileValue(*text, c, scale));
                // Cleared once converted, so the cell shows the stored value from here on and a
                // later writeBack does not convert it twice.
                text.reset();
            }
    torqueScale_ = scale;
    // Backward, with a count of 4, point 1 comes from grid row 3 and point 3 from row 1, the
    // reverse of how fill listed them.
    for (int i = 1; i <= count - 1; ++i)
        points[i] = rows_[(backward_ ? count - i : i) - 1].point;
}

} // namespace korvane::axes
