#pragma once
// The rows of the profile editor's grid as data, and the row commands on
// them. Row 0 is the title row; rows 1 to R - 1 show one point each, listed
// from the last point while the profile runs backward. A row keeps its
// point's stored values; a cell written as text (pasted or typed) keeps that
// text until the rows are written back, and only such cells are converted
// then, so a command never changes a row it does not name.

#include <array>
#include <optional>
#include <vector>

#include <QString>

#include "axes/profile_point_file.h"
#include "axes/profile_points.h"

namespace korvane::axes {

class ProfileGrid {
public:
    static constexpr int kColumns = 6;   // "Num", then the five values of a point
    // A grid never lists more points than a point file can hold.
    static constexpr int kMaxRows = kMaxProfilePoints + 1;

    // Rows 1 to n - 1 from the points of the array.
    void fill(const ProfilePoints& points, bool backward);

    // Rows including the title row.
    int rowCount() const { return static_cast<int>(rows_.size()) + 1; }
    bool backward() const { return backward_; }
    // The title in row 0; the row number in column 0; a written text as it
    // stands; else the stored value in the shown unit.
    QString cellText(int row, int column) const;
    // Writes the text of a cell that exists; column 0 is renumbered and keeps nothing.
    void setCellText(int row, int column, const QString& text);

    // A row of zeros before row `before` (row 1 for the title row).
    void insertZeroRow(int before);
    // Removes the row when it is a data row.
    void deleteRow(int row);
    // Removes rows first to last; nothing when last < first.
    void deleteRows(int first, int last);
    // The clipboard text of rows first to last, all columns; then removes them.
    QString cutRows(int first, int last);
    // The clipboard text of the block from (r1, c1) to (r2, c2).
    QString copyCells(int r1, int c1, int r2, int c2) const;
    // Writes the text's lines over the rows from r1 (row 1 for the title row)
    // down, their cells from column c1 on; lines below the last row and cells
    // right of the last column are dropped.
    void paste(const QString& text, int r1, int c1);
    // Inserts one row of zeros per line before row r1 (row 1 for the title
    // row) and writes the line into it as paste does; lines beyond kMaxRows are dropped.
    void fillIn(const QString& text, int r1, int c1);

    // Resizes the array to 0..R, keeping the header, and stores the rows into
    // points 1 to R - 1 (in reverse while backward); written texts are
    // converted with the header's torque scale, untouched cells keep their
    // stored values.
    void writeBack(ProfilePoints& points);

private:
    struct Row {
        ProfilePoint point;
        std::array<std::optional<QString>, kColumns - 1> written{};
    };
    bool isDataRow(int row) const { return row >= 1 && row < rowCount(); }
    void writeLine(Row& row, const QStringList& cells, int c1);

    std::vector<Row> rows_;   // grid row r is rows_[r - 1]
    bool backward_ = false;
    std::int16_t torqueScale_ = 0;   // the header's, as the rows were filled
};

} // namespace korvane::axes
