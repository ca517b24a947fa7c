/*
 * Translates between a user-defined value entry and the cells of the two grids that show it.
 * UserValueCellText gives the text of a cell, EditorOf says how it may be edited, and
 * StoreCellText or StoreChoice writes the input back into the entry. The entry keeps the raw
 * value; the scaled text is made from it with Factor and Format whenever it is needed.
 */
#include "monitor/user_value_cells.h"

#include "monitor/user_value_format.h"
#include "shell/core/shared_procedures.h"

#include <cmath>

namespace korvane::monitor {

namespace {

// The limits are six-digit keys: a four-digit index followed by a two-digit sub-index.
constexpr std::int32_t kLowestKey = 0x100000;
constexpr std::int32_t kHighestKey = 0xFFFFFF;

int hexDigit(QChar c)
{
    const char16_t u = c.toLower().unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

} // namespace

QStringList UserValueHeaders(UserGrid grid)
{
    return {QStringLiteral("Name"), QStringLiteral("Value"), QStringLiteral("Unit"),
            QStringLiteral("Index [Hex]"), QStringLiteral("Type"),
            grid == UserGrid::ReWrite ? QStringLiteral("Safety") : QStringLiteral("Rate"),
            QStringLiteral("Factor"), QStringLiteral("Format")};
}

QString IndexText(std::int32_t key)
{
    return shell::FormatHex(key);
}

// A raw value of 250 with factor 0.1 is formatted as 25. StoreCellText divides by the same factor
// on the way back.
QString ScaledValueText(const shell::UserPar& entry)
{
    return FormatUserValue(shell::SafeCDbl(entry.Value) * entry.Factor, entry.Format);
}

QString ValueText(const shell::UserPar& entry)
{
    return entry.Type == 1 ? entry.Value.toString() : ScaledValueText(entry);
}

// A nonzero LastResult takes the place of the value, so an old value is not mistaken for a current
// one.
QString ActualValueText(const shell::UserPar& entry)
{
    if (entry.LastResult != 0)
        return shell::FormatHex(entry.LastResult, 8, QStringLiteral("Err: "), QStringLiteral("h"));
    return ValueText(entry);
}

QString UserValueCellText(const shell::UserPar& entry, UserGrid grid, int column)
{
    switch (column) {
    case NameColumn: return entry.Name;
    case ValueColumn:
        // The cell text is left empty for this grid; ActualValueText supplies what is shown for a
        // value with its result.
        if (grid == UserGrid::Actual)
            return QString();
        return ValueText(entry);
    case UnitColumn: return entry.Unit;
    case IndexColumn: return IndexText(entry.Index);
    // The number stored in the entry is the position in ChoiceItems, and anything other than 1
    // shows the first item. Reordering the items would change the meaning of stored entries.
    case TypeColumn: return ChoiceItems(grid, column).at(entry.Type == 1 ? 1 : 0);
    case SafetyColumn: return ChoiceItems(grid, column).at(entry.Safety == 1 ? 1 : 0);
    case FactorColumn: return GeneralNumberText(entry.Factor);
    case FormatColumn: return entry.Format;
    default: return QString();
    }
}

CellEditor EditorOf(UserGrid grid, int column)
{
    if (column == TypeColumn || column == SafetyColumn)
        return CellEditor::Choice;
    if (column == ValueColumn && grid == UserGrid::Actual)
        return CellEditor::None;
    if (column < 0 || column >= kUserValueColumns)
        return CellEditor::None;
    return CellEditor::Text;
}

QStringList ChoiceItems(UserGrid grid, int column)
{
    if (column == TypeColumn)
        return {QStringLiteral("Value"), QStringLiteral("String")};
    // Both grids use the same Safety field; only the wording differs, matching the "Safety" or
    // "Rate" header.
    if (column == SafetyColumn)
        return grid == UserGrid::ReWrite ? QStringList{QStringLiteral("Not safe"), QStringLiteral("Safe")}
                                         : QStringList{QStringLiteral("Slow"), QStringLiteral("Fast")};
    return {};
}

// Only for the Type and Safety columns: for others the list is empty and has no items to pick
// from. Text that is not exactly the second item becomes the first.
QString NormalChoiceText(UserGrid grid, int column, const QString& cellText)
{
    const QStringList items = ChoiceItems(grid, column);
    return cellText == items.at(1) ? items.at(1) : items.at(0);
}

bool StartsCellEdit(QChar c)
{
    static const QString starters = QStringLiteral(
        u"0123456789.,+-*/<>=?!;:\\¦'´~^@#ç§$£°"
        u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Character 8 is the backspace key, which also opens the editor.
    return c == QChar(8) || starters.contains(c);
}

// Reads hex digits up to the first other character, six at most, so the sum cannot overflow.
// "201004" gives 0x201004, while "2010" gives 0x2010, which is below the lowest key and is raised
// to 0x100000, as is empty text.
std::int32_t ReadIndexKey(const QString& text)
{
    std::int32_t key = 0;
    for (QChar c : text.left(6)) {
        const int digit = hexDigit(c);
        if (digit < 0)
            break;
        key = key * 16 + digit;
    }
    return shell::Clamp(key, kLowestKey, kHighestKey);
}

std::optional<StoredCell> StoreCellText(shell::UserPar& entry, UserGrid grid, int column, const QString& text)
{
    switch (column) {
    case NameColumn:
        entry.Name = text;
        return StoredCell{text, {}};
    case ValueColumn: {
        if (grid == UserGrid::Actual)
            return std::nullopt;
        if (entry.Type != 0) {
            entry.Value = text;
            return StoredCell{text, {}};
        }
        // Undoes the scaling: "25" with factor 0.1 is stored as 250. A factor of 0 makes the
        // quotient infinite or not a number; the old value is then kept, and the returned text
        // shows it again.
        const double raw = shell::SafeCDbl(text) / entry.Factor;
        if (std::isfinite(raw))
            entry.Value = raw;
        return StoredCell{ScaledValueText(entry), {}};
    }
    case UnitColumn:
        entry.Unit = text;
        return StoredCell{text, {}};
    case IndexColumn:
        entry.Index = ReadIndexKey(text);
        // Returns the key as stored, so the cell shows the effect of a cut or limited input.
        return StoredCell{IndexText(entry.Index), {}};
    case FactorColumn:
        entry.Factor = shell::SafeCDbl(text);
        return StoredCell{GeneralNumberText(entry.Factor), {}};
    case FormatColumn:
        entry.Format = text;
        // A new format changes how a numeric value looks, so the value's text is returned along
        // with it.
        if (entry.Type == 0 && grid == UserGrid::ReWrite)
            return StoredCell{text, ScaledValueText(entry)};
        return StoredCell{text, {}};
    default:
        return std::nullopt;
    }
}

void StoreChoice(shell::UserPar& entry, UserGrid grid, int column, const QString& choice)
{
    // Empty for any column but the two below, so the second item may be read only inside those
    // branches.
    const QStringList items = ChoiceItems(grid, column);
    if (column == TypeColumn)
        entry.Type = choice == items.at(1) ? 1 : 0;
    else if (column == SafetyColumn)
        entry.Safety = choice == items.at(1) ? 1 : 0;
}

} // namespace korvane::monitor
