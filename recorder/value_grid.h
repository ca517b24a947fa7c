#pragma once
// The definition editor's value grid without its widget: one row per value
// of the shown definition below a header row, and the rules that turn typed,
// chosen and pasted cell texts into values. A cell always shows what its
// value holds, so what the grid shows is what Ok commits.

#include "recorder/message_definitions.h"

#include <QString>

#include <array>
#include <cstdint>

namespace korvane::recorder {

class ValueGrid {
public:
    enum Column { NameColumn, FromColumn, ToColumn, TypeColumn, FactorColumn, OffsetColumn, UnitColumn,
                  ScaleColumn, GraphColumn, ColumnCount };
    using RowTexts = std::array<QString, ColumnCount>;

    explicit ValueGrid(RecMsgDefinitions& definitions);

    // Shows definition `editIndex` of the edit copy; an index that names
    // none shows nothing and leaves only the header row.
    void show(std::int32_t editIndex);
    bool hasDefinition() const { return definition() != nullptr; }
    // Rows with the header row, which is row 0.
    int rowCount() const;
    // The text of a value row's cell (rows from 1).
    QString cell(int row, int column) const;

    int currentRow() const { return currentRow_; }
    int currentColumn() const { return currentColumn_; }
    // Makes a cell current and the selection that cell alone.
    void setCurrent(int row, int column);
    // Extends the selection from the current cell to this one.
    void selectTo(int row, int column);
    // Enter in a cell editor: one column on, at a row's end to the next
    // row's start, at the last cell nowhere.
    void moveAfterEnter();

    // New value after grid row `row` (0: at the top); it becomes the current
    // row. False, with a message, when no definition is shown or it is full.
    bool addValueRow(int row);
    // The values of the selected rows.
    void deleteSelectedRows();
    // A cell editor's text into the current cell's value.
    void commitText(const QString& text);
    // An entry chosen in the type or graph column's list.
    void choose(int position);

    // The selected block as lines of tab-separated cells.
    QString copy() const;
    // Tab-separated lines into the cells from the current one on, rows
    // appended as needed; only the cells written change, the other fields
    // of the values (trace numbers and triggers among them) stay.
    void paste(const QString& text);

    // The number at a cell text's start once blanks and tabs are out of it
    // ("1 6" is 16), 0 when it starts with none.
    static double cellNumber(const QString& text);
    // A bit number: the cell's number brought to 0..63 and rounded, halves
    // to the even neighbour.
    static std::uint8_t bitNumber(const QString& text);
    static RowTexts rowTexts(const RecMsgValue& value);
    // What New value adds.
    static RecMsgValue newValue();

private:
    RecMsgDef* definition() const;
    int valueRows() const;
    void storeCell(RecMsgValue& value, int column, const QString& text);
    void changed();

    RecMsgDefinitions& defs_;
    std::int32_t editIndex_ = -1;
    int currentRow_ = 0;
    int currentColumn_ = 0;
    int selectionRow_ = 0;   // the other end of the selected block
    int selectionColumn_ = 0;
};

} // namespace korvane::recorder
