/*
 * Edits the values of one definition as a grid of cells, without holding any cell text of its own.
 * show picks the definition by its index in EditDefs; from then on cell formats straight from the
 * values and storeCell parses a text back into them. Typed and pasted texts both pass through
 * storeCell, while list choices are written directly by choose. The current cell and the other end
 * of the selection are kept within the existing rows, and methods that alter a value finish with
 * changed, which sets FormChanged.
 */
#include "recorder/value_grid.h"

#include "shell/core/shared_procedures.h"
#include "shell/ui/ui_service.h"

#include <algorithm>
#include <cmath>

namespace korvane::recorder {

ValueGrid::ValueGrid(RecMsgDefinitions& definitions) : defs_(definitions) {}

void ValueGrid::show(std::int32_t editIndex)
{
    editIndex_ = editIndex;
    // The current cell stays where it was while it still exists.
    currentRow_ = std::min(currentRow_, valueRows());
    // The selection shrinks to the current cell, since its old far end may lie below the last row
    // of the definition now shown.
    selectionRow_ = currentRow_;
    selectionColumn_ = currentColumn_;
}

int ValueGrid::rowCount() const { return valueRows() + 1; }

QString ValueGrid::cell(int row, int column) const
{
    // Grid row 1 is value 0, because row 0 is the header.
    const RecMsgValue* value = valueAt(definition(), row - 1);
    if (!value || column < 0 || column >= ColumnCount)
        return {};
    return rowTexts(*value)[static_cast<std::size_t>(column)];
}

void ValueGrid::setCurrent(int row, int column)
{
    // Row 0 is a valid position: it is the only one left when there are no values. Methods that
    // write to the current row therefore test for a row of at least 1 first.
    currentRow_ = std::clamp(row, 0, valueRows());
    currentColumn_ = std::clamp(column, 0, ColumnCount - 1);
    selectionRow_ = currentRow_;
    selectionColumn_ = currentColumn_;
}

void ValueGrid::selectTo(int row, int column)
{
    selectionRow_ = std::clamp(row, 0, valueRows());
    selectionColumn_ = std::clamp(column, 0, ColumnCount - 1);
}

void ValueGrid::moveAfterEnter()
{
    if (currentColumn_ < ColumnCount - 1)
        setCurrent(currentRow_, currentColumn_ + 1);
    else if (currentRow_ < valueRows())
        setCurrent(currentRow_ + 1, 0);
}

bool ValueGrid::addValueRow(int row)
{
    RecMsgDef* def = definition();
    if (!def)
        return false;
    if (valueRows() >= kMaxEditorValues) {
        shell::showMessage(QStringLiteral("A message holds at most %1 values!\rFor a new one, another must be deleted!")
                               .arg(kMaxEditorValues),
                           QStringLiteral("Maximum of elements"), shell::MsgIcon::Critical);
        return false;
    }
    // Inserting at index `row` places the value below that grid row, as values count from 0 and
    // grid rows from 1. With row 2 of 5 the value goes to index 2 and shows as row 3, which is at
    // + 1.
    const int at = std::clamp(row, 0, valueRows());
    def->Values.insert(def->Values.begin() + at, newValue());
    setCurrent(at + 1, currentColumn_);
    changed();
    return true;
}

void ValueGrid::deleteSelectedRows()
{
    RecMsgDef* def = definition();
    // The two ends may be in either order and may include the header, which is left out here. With
    // only the header selected, first is 1 and last is 0, so nothing is deleted.
    const int first = std::max(std::min(currentRow_, selectionRow_), 1);
    const int last = std::min(std::max(currentRow_, selectionRow_), valueRows());
    if (!def || first > last)
        return;
    // Example: rows 2 to 3 of 5 erase the indexes 1 and 2. Three values remain, and row 2,
    // formerly row 4, becomes current.
    def->Values.erase(def->Values.begin() + (first - 1), def->Values.begin() + last);
    // The row after the deleted ones becomes current, or the new last row.
    setCurrent(std::min(first, valueRows()), currentColumn_);
    changed();
}

void ValueGrid::commitText(const QString& text)
{
    RecMsgDef* def = definition();
    if (!def || currentRow_ < 1)
        return;
    storeCell(def->Values[static_cast<std::size_t>(currentRow_ - 1)], currentColumn_, text);
    changed();
}

void ValueGrid::choose(int position)
{
    RecMsgDef* def = definition();
    if (!def || currentRow_ < 1)
        return;
    RecMsgValue& value = def->Values[static_cast<std::size_t>(currentRow_ - 1)];
    // Only the type and graph columns have lists. A choice in another column returns before
    // changed, so it does not mark the form as altered.
    if (currentColumn_ == TypeColumn)
        value.Signed = static_cast<std::uint8_t>(std::clamp(position, 0, 1));
    else if (currentColumn_ == GraphColumn)
        value.GraphMode = std::clamp(position, 0, 2);
    else
        return;
    changed();
}

QString ValueGrid::copy() const
{
    // The header is never copied: a block from row 0 to row 2 gives rows 1 and 2, and the header
    // alone gives an empty text.
    const int top = std::max(std::min(currentRow_, selectionRow_), 1);
    const int bottom = std::max(currentRow_, selectionRow_);
    const int left = std::min(currentColumn_, selectionColumn_);
    const int right = std::max(currentColumn_, selectionColumn_);
    QString text;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            if (column > left)
                text += u'\t';
            text += cell(row, column);
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

void ValueGrid::paste(const QString& text)
{
    RecMsgDef* def = definition();
    if (!def)
        return;
    const QString lineEnd = QStringLiteral("\r\n");
    int row = std::max(currentRow_, 1);
    int column = currentColumn_;
    // Writes one field at the running position, adding at most one row first. That suffices
    // because row grows by one per line. Fields right of the last column, or below the last row
    // once no more can be added, are skipped.
    auto put = [&](const QString& field) {
        // A definition never holds more values than a definition file may.
        if (row > valueRows() && valueRows() < kMessageBitFields)
            def->Values.push_back(newValue());
        if (row <= valueRows() && column < ColumnCount)
            storeCell(def->Values[static_cast<std::size_t>(row - 1)], column, field);
    };
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype end = text.indexOf(lineEnd, pos);
        const qsizetype tab = text.indexOf(u'\t', pos);
        // A tab before the next line end closes a field within the line; otherwise the line end
        // closes it and the column returns to the starting one. Pasting "a\tb\r\nc\r\n" at row 2,
        // column 1 puts a in (2,1), b in (2,2) and c in (3,1).
        if (end >= 0 && tab >= 0 && tab < end) {
            put(text.mid(pos, tab - pos));
            ++column;
            pos = tab + 1;
        } else if (end > pos) {
            put(text.mid(pos, end - pos));
            ++row;
            column = currentColumn_;
            pos = end + lineEnd.size();
        } else {
            // A last line without its end, or an empty line, is dropped.
            break;
        }
    }
    changed();
}

double ValueGrid::cellNumber(const QString& text)
{
    QString digits = text;
    digits.remove(u' ');
    digits.remove(u'\t');
    // Hexadecimal is not a cell number.
    if (digits.startsWith(u'&'))
        return 0.0;
    return shell::LeadingNumber(digits);
}

std::uint8_t ValueGrid::bitNumber(const QString& text)
{
    // The range is applied before the cast, because converting a double that does not fit the
    // integer type is undefined. 70 gives 63, 2.5 gives 2 and 3.5 gives 4.
    return static_cast<std::uint8_t>(std::nearbyint(shell::Clamp(cellNumber(text), 0.0, 63.0)));
}

ValueGrid::RowTexts ValueGrid::rowTexts(const RecMsgValue& v)
{
    // The order must match the Column enumeration, since cell uses the column number as the index
    // into this array.
    return {v.Name,
            QString::number(v.FirstBit),
            QString::number(v.LastBit),
            GetViewAsCode(v.Signed),
            shell::FormatNumber(v.Factor),
            shell::FormatNumber(v.Offset),
            v.Unit,
            shell::FormatNumber(v.Scale),
            GetGrSignCode(v.GraphMode)};
}

RecMsgValue ValueGrid::newValue()
{
    RecMsgValue v;
    v.Factor = 1.0;
    v.Scale = 100.0;
    v.GraphMode = 1;
    return v;
}

RecMsgDef* ValueGrid::definition() const
{
    if (editIndex_ < 0 || static_cast<std::size_t>(editIndex_) >= defs_.EditDefs.size())
        return nullptr;
    // The pointer leads into a vector, so it is looked up anew in each method and not kept: adding
    // or removing definitions could leave a stored one dangling.
    return &defs_.EditDefs[static_cast<std::size_t>(editIndex_)];
}

int ValueGrid::valueRows() const
{
    const RecMsgDef* def = definition();
    return def ? static_cast<int>(def->Values.size()) : 0;
}

void ValueGrid::storeCell(RecMsgValue& value, int column, const QString& text)
{
    switch (column) {
    case NameColumn: value.Name = cutText(text); break;
    case FromColumn: value.FirstBit = bitNumber(text); break;
    case ToColumn: value.LastBit = bitNumber(text); break;
    case TypeColumn: value.Signed = static_cast<std::uint8_t>(GetViewAsCode(text)); break;
    case FactorColumn: value.Factor = shell::SafeCDbl(text); break;
    case OffsetColumn: value.Offset = shell::SafeCDbl(text); break;
    case UnitColumn: value.Unit = cutText(text); break;
    case ScaleColumn: value.Scale = shell::SafeCDbl(text); break;
    case GraphColumn: value.GraphMode = GetGrSignCode(text); break;
    default: break;
    }
}

void ValueGrid::changed() { defs_.FormChanged = true; }

} // namespace korvane::recorder
