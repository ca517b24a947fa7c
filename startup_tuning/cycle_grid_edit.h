#pragma once
// Editing one cycle grid of the tuning window: the grid's current cell and
// the far end of its selection, the one cell editor that floats over the
// current cell, and what each key of the grid and of the editor does to
// them and to the row store. Row 0 is the header row, column 0 the row
// number; rows 1 to 10 hold the table, a paste may add row 11.

#include "startup_tuning/tuning_settings.h"

#include <QChar>
#include <QString>

namespace korvane::startup_tuning {

class CycleGridEdit {
public:
    // How the editor starts: with the cell's text, empty, or with a typed character.
    enum class Opening { AsShown, Empty, Typed };
    // What a key pressed on the grid asks for.
    enum class GridAction { None, Copy, Paste, MoveFocus, OpenAsShown, OpenEmpty };
    // The keys the editor handles itself.
    enum class EditorKey { Enter, Escape, Up, Down };

    explicit CycleGridEdit(int mode);

    int mode() const { return mode_; }
    // Rows including the header row: 11, or 12 after a paste added row 11.
    int rowCount() const { return rowCount_; }
    int lastRow() const { return rowCount_ - 1; }
    int lastColumn() const;
    // The current cell and the far end of the selection from it.
    int row() const { return row_; }
    int column() const { return column_; }
    int rowSel() const { return rowSel_; }
    int columnSel() const { return columnSel_; }

    // The grid shows rows 1 to 10 again (a pasted row 11 goes).
    void resetRows();
    // The cell the user moved to, with the selected block that holds it:
    // the block's top left cell becomes the current cell and its bottom
    // right one the selection's far end, whichever way it was dragged.
    void follow(int cursorRow, int cursorColumn, int top, int left, int bottom, int right);
    // A row made current and selected whole, from column 0 to the last.
    void selectRow(int row);

    // A character typed on the grid that opens the editor, and the only
    // characters the editor takes: digits, ".", ",", "-" and backspace.
    static bool editsWith(QChar c);
    // The key (a Qt::Key) on the grid with its modifiers.
    GridAction gridKey(int key, bool ctrl, bool alt) const;

    // Opens the editor on the current cell when it is a data cell of a table
    // row; false when it is the header row or the row-number column.
    bool open(const TuningSettings& settings, Opening opening, QChar typed = {});
    bool editing() const { return editing_; }
    // The cell the editor lies over while it is open.
    int editRow() const { return editRow_; }
    int editColumn() const { return editColumn_; }
    // The editor's text; whether it starts wholly selected (else the caret
    // stands after the typed character).
    const QString& text() const { return text_; }
    bool selectsAll() const { return selectsAll_; }
    void setText(const QString& text) { text_ = text; }
    // Stores an open edit into its row and closes the editor; false when no
    // edit was open.
    bool commit(TuningSettings& settings);
    // Closes the editor without storing.
    void cancel() { editing_ = false; }
    // Enter, Esc, Up or Down in the editor: the edit is committed (Esc drops
    // it) and the current cell moves.
    void editorKey(TuningSettings& settings, EditorKey key);

    // The clipboard text of the cells from the current cell to the
    // selection's far end.
    QString copy(const TuningSettings& settings) const;
    // Writes the clipboard text from the current cell (row 1 while the
    // header row is current); the grid grows to show a pasted row 11.
    void paste(TuningSettings& settings, const QString& text);

private:
    void moveTo(int row, int column);

    int mode_;
    int rowCount_;
    int row_ = 1;
    int column_ = 1;
    int rowSel_ = 1;
    int columnSel_ = 1;
    bool editing_ = false;
    int editRow_ = 0;
    int editColumn_ = 0;
    QString text_;
    bool selectsAll_ = true;
};

} // namespace korvane::startup_tuning
