/*
 * Keeps the state of one cycle grid apart from any widget: a current cell, a selection reaching
 * from it to a far end, and at most one open edit with its own cell and text. Keys and typed
 * characters are first sorted into actions, an edit then runs from open through setText to commit
 * or cancel, and only commit and paste change the settings passed in. An open edit remembers its
 * cell separately, so moving the current cell does not redirect where the text is stored.
 */
#include "startup_tuning/cycle_grid_edit.h"

#include "startup_tuning/tuning_cycles.h"

#include <Qt>

#include <algorithm>

namespace korvane::startup_tuning {

CycleGridEdit::CycleGridEdit(int mode) : mode_(mode), rowCount_(CycleRows + 1) {}

int CycleGridEdit::lastColumn() const { return cycleLastColumn(mode_); }

void CycleGridEdit::resetRows()
{
    rowCount_ = CycleRows + 1;
    // The far end is checked too, since a block can start above row 11 and still reach into it;
    // moveTo then collapses the block to a single cell.
    if (row_ > lastRow() || rowSel_ > lastRow())
        moveTo(std::min(row_, lastRow()), column_);
    // An edit on the vanished row is dropped unstored, so a later commit cannot write to a row the
    // grid no longer shows.
    if (editing_ && editRow_ > lastRow())
        editing_ = false;
}

// Row 0 and column 0 are within the range, so the headers can be current; open is what refuses
// them.
void CycleGridEdit::moveTo(int row, int column)
{
    row_ = rowSel_ = std::clamp(row, 0, lastRow());
    column_ = columnSel_ = std::clamp(column, 0, lastColumn());
}

void CycleGridEdit::follow(int cursorRow, int cursorColumn, int top, int left, int bottom, int right)
{
    // A block that does not hold the cursor is ignored and the cursor cell alone becomes the
    // selection.
    const bool inBlock = cursorRow >= top && cursorRow <= bottom && cursorColumn >= left && cursorColumn <= right;
    if (!inBlock) {
        moveTo(cursorRow, cursorColumn);
        return;
    }
    // Whichever way the block was dragged, it runs from its top left cell.
    row_ = top;
    column_ = left;
    rowSel_ = bottom;
    columnSel_ = right;
}

void CycleGridEdit::selectRow(int row)
{
    moveTo(row, 0);
    columnSel_ = lastColumn();
}

bool CycleGridEdit::editsWith(QChar c)
{
    return c.isDigit() || c == u'.' || c == u',' || c == u'-' || c == QChar(8);
}

CycleGridEdit::GridAction CycleGridEdit::gridKey(int key, bool ctrl, bool alt) const
{
    // Ctrl is tested before Alt and the plain keys, so Ctrl+Delete or Ctrl+Alt+Left gives None.
    if (ctrl) {
        if (key == Qt::Key_C)
            return GridAction::Copy;
        if (key == Qt::Key_V)
            return GridAction::Paste;
        return GridAction::None;
    }
    if (alt)
        return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down
                   ? GridAction::MoveFocus
                   : GridAction::None;
    switch (key) {
    case Qt::Key_Delete: return GridAction::OpenEmpty;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Insert: return GridAction::OpenAsShown;
    default: return GridAction::None;
    }
}

bool CycleGridEdit::open(const TuningSettings& settings, Opening opening, QChar typed)
{
    // A refusal leaves an edit that is already open untouched, whereas a successful open replaces
    // its text without storing it.
    if (row_ < 1 || row_ > lastRow() || column_ < 1 || column_ > lastColumn())
        return false;
    editing_ = true;
    editRow_ = row_;
    editColumn_ = column_;
    switch (opening) {
    case Opening::AsShown:
        text_ = cycleCellText(settings, mode_, row_, column_);
        selectsAll_ = true;
        break;
    case Opening::Empty:
        text_.clear();
        selectsAll_ = true;
        break;
    case Opening::Typed:
        // A backspace starts an empty editor rather than one holding the control character.
        text_ = typed == QChar(8) ? QString() : QString(typed);
        selectsAll_ = false;
        break;
    }
    return true;
}

bool CycleGridEdit::commit(TuningSettings& settings)
{
    // Without this check a second commit would store the same text again.
    if (!editing_)
        return false;
    editing_ = false;
    commitCycleCell(settings, mode_, editRow_, editColumn_, text_);
    return true;
}

void CycleGridEdit::editorKey(TuningSettings& settings, EditorKey key)
{
    switch (key) {
    case EditorKey::Enter:
        commit(settings);
        // Enter runs through the table like reading: right, then to column 1 of the next row, and
        // it stays put in the last cell. The move happens even when no edit was open.
        if (column_ < lastColumn())
            moveTo(row_, column_ + 1);
        else if (row_ < lastRow())
            moveTo(row_ + 1, 1);
        break;
    case EditorKey::Escape: cancel(); break;
    case EditorKey::Up:
        commit(settings);
        // Row 1 is the upper stop, so Up never lands on the header row.
        if (row_ > 1)
            moveTo(row_ - 1, column_);
        break;
    case EditorKey::Down:
        commit(settings);
        if (row_ < lastRow())
            moveTo(row_ + 1, column_);
        break;
    }
}

QString CycleGridEdit::copy(const TuningSettings& settings) const
{
    // Header titles and row numbers are copied as text when the block covers them; the corner cell
    // gives an empty string.
    const auto shown = [&](int row, int column) {
        if (row == 0)
            return column == 0 ? QString() : cycleHeader(settings, mode_, column);
        return column == 0 ? QString::number(row) : cycleCellText(settings, mode_, row, column);
    };
    return copyCycleCells(shown, row_, column_, rowSel_, columnSel_);
}

void CycleGridEdit::paste(TuningSettings& settings, const QString& text)
{
    // The added 1 counts the header row: a result of 11 gives 12 rows. The maximum keeps a shorter
    // paste from hiding row 11 again.
    rowCount_ = std::max(rowCount_, pasteCycleCells(settings, mode_, row_, column_, text) + 1);
}

} // namespace korvane::startup_tuning
