/*
 * Tests ValueGrid, a table editor over the values of one message definition, without any window.
 * show() picks the definition; row 0 is the header, so value i stands in row i + 1, and the
 * current cell and selection set by setCurrent() and selectTo() decide where the next operation
 * acts. Edits, new rows, deletions and pasted text go directly into state().definitions and set
 * FormChanged. The tests therefore compare the cell texts with the stored fields, including those
 * such as TraceNo that have no column and must stay with their value.
 */
#include "recorder_fixture.h"

#include "recorder/value_grid.h"

namespace korvane::test {
namespace {

using namespace recorder;

class ValueGridTest : public IsolatedTest, public RecorderFixture {
protected:
    ValueGridTest() : RecorderFixture(env) {}

    // Value i is named vi, on trace i + 1, with trigger level 10 i and edge 1.
    RecMsgDef& definitionOf(int values)
    {
        // Trace number, trigger level and edge have no column in the grid. They get recognisable
        // numbers, so a test can see whether they moved with their value or were lost.
        RecMsgDef def{0x181, QStringLiteral("m"), {}};
        for (int i = 0; i < values; ++i) {
            RecMsgValue v = variable(QStringLiteral("v%1").arg(i), i, i + 3, i % 2 == 1, 0.5, QStringLiteral("A"));
            v.Offset = i;
            v.TraceNo = i + 1;
            v.TriggerLevel = 10 * i;
            v.TriggerEdge = TriggerRise;
            v.GraphMode = 2;
            def.Values.push_back(v);
        }
        // The definition under test is at index 1 behind an empty one. This assignment replaces
        // the whole list, so a reference from an earlier call must not be used afterwards.
        state().definitions.EditDefs = {RecMsgDef{}, def};
        grid.show(1);
        return state().definitions.EditDefs[1];
    }
    QStringList names()
    {
        QStringList out;
        for (const RecMsgValue& v : state().definitions.EditDefs[1].Values)
            out << v.Name;
        return out;
    }
    QStringList row(int r)
    {
        QStringList out;
        for (int c = 0; c < ValueGrid::ColumnCount; ++c)
            out << grid.cell(r, c);
        return out;
    }

    // Bound to the fixture's definitions, which exist before this member because base classes are
    // constructed first.
    ValueGrid grid{state().definitions};
};

// The nine cells of a new value in column order: no name, bits 0 to 0, unsigned, factor 1, offset
// 0, no unit, a scale of 100 and graph mode 100%.
const QStringList newRowTexts{QString(), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("unsigned"),
                              QStringLiteral("1.0"), QStringLiteral("0.0"), QString(), QStringLiteral("100.0"),
                              QStringLiteral("100%")};

TEST_F(ValueGridTest, CellTextsAreReadByTheirColumnsRules)
{
    struct Case {
        int column;
        const char* typed;
        const char* shown;
    };
    // Bit columns drop blanks and tabs, read the leading number, round halves to the even
    // neighbour and limit the result to 0 to 63. So "1 6" gives 16, 2.5 gives 2, 3.5 gives 4, and
    // 63.5 rounds to 64 and is cut to 63. Factor, offset and scale need the whole text to be a
    // number: "12abc" gives 12 as a bit but 0.0 as a factor.
    const Case cases[] = {
        {ValueGrid::FromColumn, "7", "7"},          {ValueGrid::FromColumn, "1 6", "16"},
        {ValueGrid::FromColumn, "\t4\t2", "42"},    {ValueGrid::FromColumn, "70", "63"},
        {ValueGrid::FromColumn, "2.5", "2"},        {ValueGrid::FromColumn, "3.5", "4"},
        {ValueGrid::FromColumn, "62.5", "62"},      {ValueGrid::FromColumn, "63.5", "63"},
        {ValueGrid::FromColumn, "-5", "0"},         {ValueGrid::FromColumn, "12abc", "12"},
        {ValueGrid::FromColumn, "abc", "0"},        {ValueGrid::FromColumn, "", "0"},
        {ValueGrid::FromColumn, "&H1F", "0"},       {ValueGrid::FromColumn, "1e1", "10"},
        {ValueGrid::ToColumn, "3 1", "31"},         {ValueGrid::ToColumn, "640", "63"},
        {ValueGrid::FactorColumn, "0.25", "0.25"},  {ValueGrid::FactorColumn, "abc", "0.0"},
        {ValueGrid::FactorColumn, "-2", "-2.0"},    {ValueGrid::FactorColumn, "12abc", "0.0"},
        {ValueGrid::OffsetColumn, "1e3", "1000.0"}, {ValueGrid::OffsetColumn, "", "0.0"},
        {ValueGrid::ScaleColumn, "123456789", "1.235E+8"},
        {ValueGrid::NameColumn, "speed, left", "speed, left"},
        {ValueGrid::UnitColumn, "rpm", "rpm"},
    };
    definitionOf(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in column " + std::to_string(c.column));
        // Reset for each case, so the check below proves that this commit set it, even where the
        // text was corrected.
        state().definitions.FormChanged = false;
        grid.setCurrent(2, c.column);
        grid.commitText(QString::fromUtf8(c.typed));
        EXPECT_EQ(grid.cell(2, c.column), QString::fromUtf8(c.shown));
        EXPECT_TRUE(state().definitions.FormChanged);
    }
    const RecMsgValue& v = state().definitions.EditDefs[1].Values[1];
    // All cases write to row 2, so the last one for each column remains: "1e1" for From, "640" for
    // To.
    EXPECT_EQ(v.FirstBit, 10);
    EXPECT_EQ(v.LastBit, 63);
    // The full number is stored although the cell shows 1.235E+8.
    EXPECT_EQ(v.Scale, 123456789.0);
    EXPECT_EQ(v.TraceNo, 2) << "fields without a column stay";
    EXPECT_EQ(v.TriggerLevel, 10.0);
    EXPECT_EQ(row(1)[ValueGrid::NameColumn], QStringLiteral("v0")) << "other rows stay";

    // The current cell is still the Unit column of the last case. Text that is too long is cut to
    // kMaxTextLength instead of being refused.
    grid.commitText(QStringLiteral("u").repeated(100));
    EXPECT_EQ(v.Unit.size(), kMaxTextLength);
}

TEST_F(ValueGridTest, ListColumnsStoreTheChosenPosition)
{
    // This reference stays usable because the test adds and removes no rows.
    const RecMsgValue& v = definitionOf(1).Values[0];
    grid.setCurrent(1, ValueGrid::TypeColumn);
    // The position in the list is itself the stored number: 1 for signed here, and 0 to 2 for the
    // graph modes below.
    grid.choose(1);
    EXPECT_EQ(v.Signed, 1);
    EXPECT_EQ(grid.cell(1, ValueGrid::TypeColumn), QStringLiteral("signed"));
    grid.choose(0);
    EXPECT_EQ(grid.cell(1, ValueGrid::TypeColumn), QStringLiteral("unsigned"));
    grid.setCurrent(1, ValueGrid::GraphColumn);
    for (const auto& [position, text] : {std::pair{0, "off"}, {1, "100%"}, {2, "\u00b1100%"}}) {
        grid.choose(position);
        EXPECT_EQ(v.GraphMode, position);
        EXPECT_EQ(grid.cell(1, ValueGrid::GraphColumn), QString::fromUtf8(text));
    }
}

TEST_F(ValueGridTest, NewValueGoesAfterTheCurrentRow)
{
    // Without any value the grid has its header row alone, and the new value becomes row 1.
    definitionOf(0);
    ASSERT_TRUE(grid.addValueRow(grid.currentRow()));
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(row(1), newRowTexts);
    EXPECT_EQ(state().definitions.EditDefs[1].Values[0], ValueGrid::newValue());

    const RecMsgDef& def = definitionOf(5);
    grid.setCurrent(3, ValueGrid::UnitColumn);
    ASSERT_TRUE(grid.addValueRow(grid.currentRow()));
    // Row 3 is v2, so the new value is inserted at index 3 and v3 and v4 move down by one; the new
    // row becomes the current one.
    EXPECT_EQ(names(), (QStringList{"v0", "v1", "v2", "", "v3", "v4"}));
    EXPECT_EQ(grid.currentRow(), 4);
    EXPECT_EQ(def.Values[4].TraceNo, 4) << "later values move with their trace and trigger";
    EXPECT_EQ(def.Values[4].TriggerLevel, 30.0);

    grid.setCurrent(0, 0);
    ASSERT_TRUE(grid.addValueRow(grid.currentRow()));
    EXPECT_EQ(names().first(), QString()) << "from the header row it goes to the top";
    EXPECT_EQ(grid.currentRow(), 1);
}

TEST_F(ValueGridTest, NoNewValueBeyondTheEditorsMaximumOrWithoutADefinition)
{
    // Leaves room for exactly one more value: the first addValueRow() fills it and the second is
    // refused with a message.
    definitionOf(kMaxEditorValues - 1);
    EXPECT_TRUE(grid.addValueRow(1));
    state().definitions.FormChanged = false;
    EXPECT_FALSE(grid.addValueRow(1));
    // The maximum counts values, and the header row adds one.
    EXPECT_EQ(grid.rowCount(), kMaxEditorValues + 1);
    EXPECT_FALSE(state().definitions.FormChanged);
    EXPECT_EQ(messageTitles(), QStringList{QStringLiteral("Maximum of elements")});

    // Index -1 takes the definition away. The grid then keeps its header row, and adding or
    // pasting has no effect.
    grid.show(-1);
    EXPECT_FALSE(grid.hasDefinition());
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_FALSE(grid.addValueRow(0));
    grid.paste(QStringLiteral("x\r\n"));
    EXPECT_EQ(grid.rowCount(), 1);
}

TEST_F(ValueGridTest, DeleteRemovesTheSelectedRowsWhicheverWayTheyWereSelected)
{
    struct Case {
        const char* what;
        int current, selectionEnd;
        QStringList left;
    };
    // A selection runs from the current cell to its end cell in either direction, so the rows have
    // to be put in order before they are removed. The header row may be part of it but is not
    // deleted: 0 to 1 removes v0 alone.
    const Case cases[] = {
        {"rows 2 to 4 selected upwards", 4, 2, {"v0", "v4"}},
        {"rows 2 to 4 selected downwards", 2, 4, {"v0", "v4"}},
        {"one row", 5, 5, {"v0", "v1", "v2", "v3"}},
        {"all rows", 1, 5, {}},
        {"from the header row", 0, 1, {"v1", "v2", "v3", "v4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        definitionOf(5);
        grid.setCurrent(c.current, 0);
        grid.selectTo(c.selectionEnd, 3);
        grid.deleteSelectedRows();
        EXPECT_EQ(names(), c.left);
        EXPECT_EQ(grid.rowCount(), c.left.size() + 1);
        // The current row must still exist afterwards, also when the last row or all rows are
        // gone.
        EXPECT_LE(grid.currentRow(), c.left.size());
        EXPECT_EQ(grid.copy(), c.left.isEmpty() ? QString() : grid.cell(grid.currentRow(), 0) + QStringLiteral("\r\n"))
            << "the selection shrinks to the current cell";
    }
    definitionOf(2);
    // Cleared here to show that a deletion which removes nothing does not mark the form as
    // changed.
    state().definitions.FormChanged = false;
    grid.setCurrent(0, 0);
    grid.deleteSelectedRows();
    EXPECT_EQ(names().size(), 2) << "the header row alone deletes nothing";
    EXPECT_FALSE(state().definitions.FormChanged);
}

TEST_F(ValueGridTest, CopyGivesTheBlockWhicheverWayItWasSelected)
{
    definitionOf(3);
    // Selected from the lower right to the upper left. The copy must still start at the top left,
    // with tabs between cells and CR LF after each row, the last one included.
    grid.setCurrent(3, ValueGrid::FromColumn);
    grid.selectTo(2, ValueGrid::NameColumn);
    const QString upwards = grid.copy();
    EXPECT_EQ(upwards, QStringLiteral("v1\t1\r\nv2\t2\r\n"));
    grid.setCurrent(2, ValueGrid::NameColumn);
    grid.selectTo(3, ValueGrid::FromColumn);
    EXPECT_EQ(grid.copy(), upwards);
}

TEST_F(ValueGridTest, PasteWritesOnlyTheTargetCells)
{
    struct Case {
        const char* what;
        int row, column;
        const char* text;
        QStringList names;
        std::vector<int> firstBits;
    };
    // Text is written from the current cell on, or from row 1 if the header is current, and rows
    // are appended as needed: three lines from row 2 of three overwrite v1 and v2 and add one. A
    // field counts once its tab or line end is reached, so an unfinished last line is lost. An
    // empty field before a line end stops the paste, and later lines are not read.
    const Case cases[] = {
        {"three lines from row 2, one row appended", 2, 0, "a\t5\r\nb\t6\r\nc\t7\r\n", {"v0", "a", "b", "c"},
         {0, 5, 6, 7}},
        {"from the header row", 0, 0, "a\t1 6\r\n", {"a", "v1", "v2"}, {16, 1, 2}},
        {"from the From column", 1, 1, "2.5\t9\r\n3.5\r\n", {"v0", "v1", "v2"}, {2, 4, 2}},
        {"last line without its end is dropped", 1, 0, "a\t5\r\nb\t6", {"a", "v1", "v2"}, {5, 1, 2}},
        {"an empty field before a line end ends the paste", 1, 0, "a\t5\t\r\nb\t6\r\n", {"a", "v1", "v2"}, {5, 1, 2}},
        {"an empty line ends the paste", 1, 0, "a\r\n\r\nb\r\n", {"a", "v1", "v2"}, {0, 1, 2}},
        {"fields beyond the last column are dropped", 1, ValueGrid::GraphColumn, "off\tx\ty\r\n", {"v0", "v1", "v2"},
         {0, 1, 2}},
        {"nothing", 1, 0, "", {"v0", "v1", "v2"}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        definitionOf(3);
        state().definitions.FormChanged = false;
        grid.setCurrent(c.row, c.column);
        grid.paste(QString::fromUtf8(c.text));
        EXPECT_EQ(names(), c.names);
        const std::vector<RecMsgValue>& values = state().definitions.EditDefs[1].Values;
        std::vector<int> firstBits;
        for (const RecMsgValue& v : values)
            firstBits.push_back(v.FirstBit);
        EXPECT_EQ(firstBits, c.firstBits);
        // Holds for the empty text as well: pasting sets the mark even when no cell is written.
        EXPECT_TRUE(state().definitions.FormChanged);
        // Covers the three original values, since a fourth is appended in the first case and has
        // no earlier fields to keep.
        for (std::size_t i = 0; i < std::min<std::size_t>(values.size(), 3); ++i) {
            EXPECT_EQ(values[i].TraceNo, static_cast<int>(i) + 1) << "trace numbers stay";
            EXPECT_EQ(values[i].TriggerLevel, 10.0 * static_cast<double>(i)) << "trigger levels stay";
            EXPECT_EQ(values[i].TriggerEdge, TriggerRise) << "trigger edges stay";
            EXPECT_EQ(values[i].Unit, QStringLiteral("A")) << "cells not pasted into stay";
        }
        for (std::size_t i = 3; i < values.size(); ++i)
            EXPECT_EQ(row(static_cast<int>(i) + 1).mid(2), newRowTexts.mid(2)) << "an appended row starts as a new value";
    }

    definitionOf(1);
    grid.setCurrent(1, ValueGrid::TypeColumn);
    // Six fields fill the columns from Type to the last one. The second line has no row yet, so it
    // appends one, whose factor stays at the 1.0 of a new value.
    grid.paste(QStringLiteral("signed\t0.5\t-1\tV\t2000\t\u00b1100%\r\nsigned\r\n"));
    EXPECT_EQ(row(1), (QStringList{"v0", "0", "3", "signed", "0.5", "-1.0", "V", "2000.0", "\u00b1100%"}));
    EXPECT_EQ(row(2).mid(3, 2), (QStringList{"signed", "1.0"}));
}

TEST_F(ValueGridTest, PasteAppendsNoMoreValuesThanAFileMayHold)
{
    // The last existing row takes "a" and one appended row takes "b", which reaches
    // kMessageBitFields values; "c" is dropped. Pasting thus stops at this limit, while
    // addValueRow() stops at kMaxEditorValues.
    definitionOf(kMessageBitFields - 1);
    grid.setCurrent(kMessageBitFields - 1, 0);
    grid.paste(QStringLiteral("a\r\nb\r\nc\r\n"));
    ASSERT_EQ(grid.rowCount(), kMessageBitFields + 1);
    EXPECT_EQ(names().mid(kMessageBitFields - 2), (QStringList{"a", "b"}));
}

TEST_F(ValueGridTest, EnterMovesAlongTheRows)
{
    definitionOf(2);
    struct Case {
        int row, column, nextRow, nextColumn;
    };
    // Enter goes one cell to the right and from the last column, 8, to the start of the next row.
    // In the last cell of the last row it stays, and no row is added.
    const Case cases[] = {{1, 0, 1, 1}, {1, 8, 2, 0}, {2, 8, 2, 8}, {2, 3, 2, 4}};
    for (const Case& c : cases) {
        grid.setCurrent(c.row, c.column);
        grid.moveAfterEnter();
        EXPECT_EQ(grid.currentRow(), c.nextRow);
        EXPECT_EQ(grid.currentColumn(), c.nextColumn);
    }
}

} // namespace
} // namespace korvane::test
