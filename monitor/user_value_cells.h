#pragma once
// The cells of the user value grids: what each column shows of an entry,
// which editor edits it, and how an edited text is stored back.

#include "shell/core/workspace_data.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace korvane::monitor {

// The two grids: the read-writeable values above, the actual values below.
enum class UserGrid { ReWrite = 0, Actual = 1 };

inline constexpr int kUserValueColumns = 8;
enum UserValueColumn : int {
    NameColumn = 0,
    ValueColumn = 1,
    UnitColumn = 2,
    IndexColumn = 3,
    TypeColumn = 4,
    SafetyColumn = 5,
    FactorColumn = 6,
    FormatColumn = 7,
};

QStringList UserValueHeaders(UserGrid grid);

// The text a cell shows; the actual values' Value cell is left to the display refresh (empty).
QString UserValueCellText(const shell::UserPar& entry, UserGrid grid, int column);
// Value x Factor formatted with the entry's pattern (a value that is no number counts as 0).
QString ScaledValueText(const shell::UserPar& entry);
// A text value as it stands, a number scaled and formatted.
QString ValueText(const shell::UserPar& entry);
// An actual value as the display shows it: "Err: " and the result in eight
// hexadecimal digits with "h" when the last read failed, else its value text.
QString ActualValueText(const shell::UserPar& entry);
// The object key in upper-case hexadecimal without prefix.
QString IndexText(std::int32_t key);

enum class CellEditor { None, Text, Choice };
CellEditor EditorOf(UserGrid grid, int column);
// The items of a choice column, in list order.
QStringList ChoiceItems(UserGrid grid, int column);
// The text a choice cell shows when its edit begins: the cell's text when it
// is the second item, else the first item.
QString NormalChoiceText(UserGrid grid, int column, const QString& cellText);

// Characters that start an edit when typed on a cell; Backspace among them.
bool StartsCellEdit(QChar c);

// The object key of a typed text: its first six characters read as
// hexadecimal up to the first character that is no hex digit (no digit: 0),
// then held within 0x100000 to 0xFFFFFF.
std::int32_t ReadIndexKey(const QString& text);

// What storing an edited text changed in the grid.
struct StoredCell {
    QString cell;                        // the edited cell's new text
    std::optional<QString> valueCell;    // the row's Value cell, when it is shown anew
};
// Stores the text of a finished text edit into the entry. Nothing is stored
// (nullopt) for the actual values' Value column and the choice columns. A
// number typed into the Value column is divided by the factor; when the
// quotient is not finite (factor 0 or not a number) the entry keeps its value.
std::optional<StoredCell> StoreCellText(shell::UserPar& entry, UserGrid grid, int column, const QString& text);

// Takes the choice of a Type or Safety/Rate cell.
void StoreChoice(shell::UserPar& entry, UserGrid grid, int column, const QString& choice);

} // namespace korvane::monitor
