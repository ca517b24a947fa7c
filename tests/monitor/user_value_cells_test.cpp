// The cells of the user value grids: what they show, how an edited text is
// stored, the object key read from its text, and the number patterns.
#include "monitor/user_value_cells.h"
#include "monitor/user_value_format.h"
#include "monitor/user_value_lists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvane::test {
namespace {

using monitor::UserGrid;

// Anything that does not give a usable key ends at 0x100000, the same key a new entry starts with,
// so an entry edited through its cell never holds a smaller one.
TEST(UserValueCellsTest, TheKeyIsReadFromTheFirstSixHexDigitsAndHeldInRange)
{
    struct Case {
        const char* text;
        std::int32_t key;
    };
    // "2101034" is cut to its first six digits before it is read. "2101" reads as 0x2101 and
    // "0fffff" as 0xFFFFF, both below the lower bound, so they become 0x100000. One character that
    // is no hex digit, as in "60410g" or the blank in "6041 00", spoils the whole text instead of
    // ending the number early.
    const Case cases[] = {
        {"210103", 0x210103},  {"2101", 0x100000},    {"2101034", 0x210103}, {"", 0x100000},
        {"xyz", 0x100000},     {"ffffff", 0xFFFFFF},  {"FFFFFF", 0xFFFFFF},  {"60410g", 0x100000},
        {"6041 00", 0x100000}, {"100000", 0x100000},  {"0fffff", 0x100000},  {"2a0B1c", 0x2A0B1C},
    };
    for (const Case& c : cases)
        EXPECT_EQ(monitor::ReadIndexKey(QString::fromLatin1(c.text)), c.key) << c.text;
}

TEST(UserValueCellsTest, StoringATextSetsTheFieldAndGivesTheCellsNewText)
{
    // Type, factor and format describe the entry before the edit, while cell and valueCell are
    // what the grid has to show after it. Type 0 is a number and 1 a text.
    struct Case {
        UserGrid grid;
        int column;
        int type;
        double factor;
        const char* format;
        const char* typed;
        const char* cell;
        const char* valueCell;   // nullptr: the Value cell is not rewritten
    };
    // A typed value is the scaled one: with factor 0.1, "12.34" is stored as 123.4 and shown as
    // "12.3" by the format "0.0". A new format makes the Value cell show its number again, 7 times
    // 2 as "14.00", but only for a number in the read-writeable grid. A new factor gives no new
    // text for the Value cell.
    const Case cases[] = {
        {UserGrid::ReWrite, monitor::NameColumn, 0, 1, "0", "Speed", "Speed", nullptr},
        {UserGrid::ReWrite, monitor::UnitColumn, 0, 1, "0", "rpm", "rpm", nullptr},
        {UserGrid::Actual, monitor::IndexColumn, 0, 1, "0", "210103", "210103", nullptr},
        {UserGrid::ReWrite, monitor::IndexColumn, 0, 1, "0", "2101", "100000", nullptr},
        {UserGrid::ReWrite, monitor::ValueColumn, 0, 2, "0", "10", "10", nullptr},
        {UserGrid::ReWrite, monitor::ValueColumn, 0, 0.1, "0.0", "12.34", "12.3", nullptr},
        {UserGrid::ReWrite, monitor::ValueColumn, 1, 2, "0", "Axis A", "Axis A", nullptr},
        {UserGrid::ReWrite, monitor::FactorColumn, 0, 1, "0", "0.5", "0.5", nullptr},
        {UserGrid::ReWrite, monitor::FactorColumn, 0, 1, "0", "abc", "0", nullptr},
        {UserGrid::ReWrite, monitor::FormatColumn, 0, 2, "0", "0.00", "0.00", "14.00"},
        {UserGrid::ReWrite, monitor::FormatColumn, 1, 2, "0", "0.00", "0.00", nullptr},
        {UserGrid::Actual, monitor::FormatColumn, 0, 2, "0", "0.00", "0.00", nullptr},
    };
    for (const Case& c : cases) {
        // A fresh entry per row, because StoreCellText changes the entry it is given and the rows
        // must not build on one another.
        shell::UserPar e = monitor::NewUserValue();
        e.Type = c.type;
        e.Factor = c.factor;
        e.Format = QString::fromLatin1(c.format);
        // The 7 is what the "14.00" of the format row is worked out from; a text entry holds a
        // string instead, which no format applies to.
        e.Value = c.type == 1 ? QVariant(QStringLiteral("old")) : QVariant(7.0);
        const auto stored = monitor::StoreCellText(e, c.grid, c.column, QString::fromLatin1(c.typed));
        ASSERT_TRUE(stored) << c.typed;
        EXPECT_EQ(stored->cell, QString::fromLatin1(c.cell)) << c.typed;
        EXPECT_EQ(stored->valueCell.has_value(), c.valueCell != nullptr) << c.typed;
        // Both sides are tested so that a wrong presence, already reported above, does not lead to
        // reading an empty optional or a null text.
        if (c.valueCell && stored->valueCell) {
            EXPECT_EQ(*stored->valueCell, QString::fromLatin1(c.valueCell)) << c.typed;
        }
        // The field behind the cell shows again what the cell shows.
        EXPECT_EQ(monitor::UserValueCellText(e, c.grid, c.column), stored->cell) << c.typed;
    }
}

TEST(UserValueCellsTest, ANumberIsStoredDividedByTheFactorAndKeptWhenTheQuotientIsNotFinite)
{
    struct Case {
        double factor;
        const char* typed;
        double value;   // what Value holds after the edit (7 = kept)
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The edit stores typed / factor: "2" with factor -4 gives -0.5. Text that is no number counts
    // as 0, which is a valid quotient and is stored. Kept are 10 / 0 (infinite), 0 / 0 (not a
    // number), a factor that is itself not a number, and 1e300 / 1e-320, where both operands are
    // finite but the quotient overflows.
    const Case cases[] = {
        {2.0, "10", 5.0},   {0.5, "3", 6.0},   {1.0, "abc", 0.0}, {-4.0, "2", -0.5},
        {0.0, "10", 7.0},   {0.0, "0", 7.0},   {nan, "10", 7.0},  {1e-320, "1e300", 7.0},
    };
    for (const Case& c : cases) {
        shell::UserPar e = monitor::NewUserValue();
        e.Factor = c.factor;
        e.Value = 7.0;
        monitor::StoreCellText(e, UserGrid::ReWrite, monitor::ValueColumn, QString::fromLatin1(c.typed));
        EXPECT_EQ(e.Value.typeId(), QMetaType::Double) << c.factor << " " << c.typed;
        EXPECT_EQ(e.Value.toDouble(), c.value) << c.factor << " " << c.typed;
    }
}

TEST(UserValueCellsTest, ChoicesAndColumnsWithoutATextStoreNothingThroughTheTextEditor)
{
    shell::UserPar e = monitor::NewUserValue();
    const shell::UserPar before = e;
    // An empty result means that nothing was stored: the actual grid's Value comes from the
    // device, and the two choice columns are stored by StoreChoice. The comparison with the copy
    // proves that the entry was left untouched.
    EXPECT_FALSE(monitor::StoreCellText(e, UserGrid::Actual, monitor::ValueColumn, "5"));
    EXPECT_FALSE(monitor::StoreCellText(e, UserGrid::ReWrite, monitor::TypeColumn, "String"));
    EXPECT_FALSE(monitor::StoreCellText(e, UserGrid::ReWrite, monitor::SafetyColumn, "Safe"));
    EXPECT_EQ(e, before);

    struct Choice {
        UserGrid grid;
        int column;
        const char* text;
        int type;
        int safety;
    };
    // The second item of a column is stored as 1 and the first as 0. The Safety column shares one
    // field between the grids under different words: 1 is "Safe" in the upper grid and "Fast" in
    // the lower.
    const Choice choices[] = {
        {UserGrid::ReWrite, monitor::TypeColumn, "String", 1, 0},
        {UserGrid::ReWrite, monitor::TypeColumn, "Value", 0, 0},
        {UserGrid::ReWrite, monitor::SafetyColumn, "Safe", 0, 1},
        {UserGrid::ReWrite, monitor::SafetyColumn, "Fast", 0, 0},
        {UserGrid::Actual, monitor::SafetyColumn, "Fast", 0, 1},
        {UserGrid::Actual, monitor::SafetyColumn, "Slow", 0, 0},
    };
    for (const Choice& c : choices) {
        shell::UserPar entry = monitor::NewUserValue();
        monitor::StoreChoice(entry, c.grid, c.column, QString::fromLatin1(c.text));
        EXPECT_EQ(entry.Type, c.type) << c.text;
        EXPECT_EQ(entry.Safety, c.safety) << c.text;
    }
    // A text that is not among the choices of that grid and column becomes the first choice.
    // "Safe" is a choice in the upper grid only, so the lower one turns it into "Slow".
    EXPECT_EQ(monitor::NormalChoiceText(UserGrid::ReWrite, monitor::TypeColumn, "pasted"), "Value");
    EXPECT_EQ(monitor::NormalChoiceText(UserGrid::ReWrite, monitor::TypeColumn, "String"), "String");
    EXPECT_EQ(monitor::NormalChoiceText(UserGrid::Actual, monitor::SafetyColumn, "Safe"), "Slow");
    EXPECT_EQ(monitor::NormalChoiceText(UserGrid::Actual, monitor::SafetyColumn, "Fast"), "Fast");
}

TEST(UserValueCellsTest, ANewEntryShowsItsDefaultsInBothGrids)
{
    const shell::UserPar e = monitor::NewUserValue();
    // The two rows differ in just two places: the actual grid leaves Value empty until something
    // has been read, and it shows the Safety field as a rate.
    const QStringList upper{"", "0", "", "100000", "Value", "Not safe", "1", "0"};
    const QStringList lower{"", "", "", "100000", "Value", "Slow", "1", "0"};
    for (int c = 0; c < monitor::kUserValueColumns; ++c) {
        EXPECT_EQ(monitor::UserValueCellText(e, UserGrid::ReWrite, c), upper[c]) << c;
        EXPECT_EQ(monitor::UserValueCellText(e, UserGrid::Actual, c), lower[c]) << c;
    }
    EXPECT_EQ(monitor::UserValueHeaders(UserGrid::ReWrite),
              (QStringList{"Name", "Value", "Unit", "Index [Hex]", "Type", "Safety", "Factor", "Format"}));
    EXPECT_EQ(monitor::UserValueHeaders(UserGrid::Actual)[5], "Rate");

    // A number entry may still hold a string, for example after its type was switched. It counts
    // as 0, so the cell shows 0 times 3 and not the text.
    shell::UserPar text = e;
    text.Type = 0;
    text.Value = QStringLiteral("no number");
    text.Factor = 3;
    EXPECT_EQ(monitor::UserValueCellText(text, UserGrid::ReWrite, monitor::ValueColumn), "0");
}

TEST(UserValueCellsTest, EditorsByColumnAndTheCharactersThatStartAnEdit)
{
    for (int c = 0; c < monitor::kUserValueColumns; ++c) {
        const auto expected = c == monitor::TypeColumn || c == monitor::SafetyColumn ? monitor::CellEditor::Choice
                                                                                     : monitor::CellEditor::Text;
        EXPECT_EQ(monitor::EditorOf(UserGrid::ReWrite, c), expected) << c;
        EXPECT_EQ(monitor::EditorOf(UserGrid::Actual, c),
                  c == monitor::ValueColumn ? monitor::CellEditor::None : expected)
            << c;
    }
    // The literal is UTF-16 because it holds characters outside ASCII. The size check that follows
    // (10 digits, 26 signs and 52 letters) fails if one of them is lost or split when the source
    // is read.
    const QString starters = QStringLiteral(u"0123456789.,+-*/<>=?!;:\\¦'´~^@#ç§$£°"
                                            u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    ASSERT_EQ(starters.size(), 88);
    for (QChar c : starters)
        EXPECT_TRUE(monitor::StartsCellEdit(c)) << QString(c).toStdString();
    // Character 8 is Backspace, which opens the editor too, on an empty text.
    EXPECT_TRUE(monitor::StartsCellEdit(QChar(8)));
    // Tab, Return and the blank must stay out of the starters, as must brackets and umlauts, so
    // not every printable character opens an editor.
    for (QChar c : QStringLiteral(u" \t\r&()[]{}\"%_|äü"))
        EXPECT_FALSE(monitor::StartsCellEdit(c)) << int(c.unicode());
}

TEST(UserValueFormatTest, PatternsFormatTheScaledValue)
{
    struct Case {
        double value;
        const char* pattern;
        const char* text;
    };
    // Halves round away from zero (2.5 to 3, -2.5 to -3) and by the decimal digits, so 1.005 gives
    // 1.01 although the binary number lies slightly below it. Rounding can carry into the
    // thousands (1,000.00) or the exponent (1.0E+01). Sections split by semicolons serve positive,
    // negative and zero; a negative number that rounds to zero loses its sign. An empty pattern
    // gives the plain number.
    const Case cases[] = {
        {10, "0", "10"},
        {2.5, "0", "3"},
        {-2.5, "0", "-3"},
        {123.4, "0.0", "123.4"},
        {1234 * 0.1, "0.0", "123.4"},
        {0.125, "0.00", "0.13"},
        {1.005, "0.00", "1.01"},
        {5, "000", "005"},
        {0.5, "#.##", ".5"},
        {0, "#", ""},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {999.999, "#,##0.00", "1,000.00"},
        {0.256, "0.0%", "25.6%"},
        {12345, "0.00E+00", "1.23E+04"},
        {0.000123, "0.0E-0", "1.2E-4"},
        {9.999, "0.0E+00", "1.0E+01"},
        {1.5, "0.0 \"mm\"", "1.5 mm"},
        {7, "\\#0", "#7"},
        {-3, "0;(0)", "(3)"},
        {0, "0;(0);\"zero\"", "zero"},
        {-0.01, "0.0", "0.0"},
        {1212, "00-00", "12-12"},
        {12.5, ".00", "12.50"},
        {3.14159, "Fixed", "3.14"},
        {1234.5, "Standard", "1,234.50"},
        {0.5, "Percent", "50.00%"},
        {0.5, "", "0.5"},
        {1e20, "", "1E+20"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(monitor::FormatUserValue(c.value, QString::fromLatin1(c.pattern)), QString::fromLatin1(c.text))
            << c.value << " with " << c.pattern;
    // An infinite value bypasses the pattern, since there are no digits to lay out.
    EXPECT_EQ(monitor::FormatUserValue(std::numeric_limits<double>::infinity(), "0"), "inf");
}

} // namespace
} // namespace korvane::test
