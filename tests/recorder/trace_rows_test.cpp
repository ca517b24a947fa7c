/*
 * Checks TraceRows, which shows the values of a definition on numbered traces and writes each
 * choice, mode click and edit straight back into that definition. fill() reads the definition
 * first; choose(), clickMode(), storeValue() and storeOffset() then work on one trace. The tests
 * look at both sides after each step, the row's texts and the RecMsgValue fields. The link between
 * them is TraceNo, which is 0 for a value on no trace.
 */
#include "recorder_fixture.h"

#include "recorder/trace_rows.h"

namespace korvane::test {
namespace {

using namespace recorder;

// Speed is on trace 1 and position on trace 3; current is on none, which leaves it free and trace
// 2 empty. Position's scale of 0 is there to be corrected by fill().
RecMsgDefinitions driveDefinitions()
{
    RecMsgValue speed = variable(QStringLiteral("speed"), 0, 15, true, 1, QStringLiteral("rpm"));
        speed.TraceNo = 1;
        speed.GraphMode = 1;
        speed.Scale = 3000;
        speed.Offset = 12.5;
        RecMsgValue current = variable(QStringLiteral("current"), 16, 31, true, 1, QStringLiteral("A"));
        RecMsgValue position = variable(QStringLiteral("position"), 32, 47, true, 1, QStringLiteral("inc"));
        position.TraceNo = 3;
        position.GraphMode = 2;
    position.Scale = 0;
        RecMsgDefinitions definitions;
        definitions.RecMsgDefs = {RecMsgDef{0x181, QStringLiteral("Drive"), {speed, current, position}}};
        return definitions;
}

// Lists TraceNo in value order, so {1, 0, 3} reads as speed on trace 1, current on none and
// position on trace 3.
std::vector<std::int32_t> traceNumbers(const RecMsgDefinitions& definitions)
{
    std::vector<std::int32_t> out;
    for (const RecMsgValue& v : definitions.RecMsgDefs[0].Values)
        out.push_back(v.TraceNo);
    return out;
}

class TraceRowsTest : public ::testing::Test {
protected:
    RecMsgDefinitions definitions = driveDefinitions();
    // Works on the member above and changes it, so definitions has to be declared, and thus
    // constructed, first.
    TraceRows rows{definitions};
};

TEST_F(TraceRowsTest, RowsShowTheValuesOnTheirTraces)
{
    EXPECT_EQ(rows.fill(), (QStringList{QStringLiteral("speed"), QStringLiteral("current"), QStringLiteral("position")}));
    EXPECT_EQ(rows.row(1).variable, 0);
    EXPECT_EQ(rows.row(1).valueText, QStringLiteral("3000.0"));
    EXPECT_EQ(rows.row(1).offsetText, QStringLiteral("12.5"));
    // The unit caption opens the bracket and the mode caption closes it; together they read as one
    // bracketed text.
    EXPECT_EQ(rows.row(1).unitCaption, QStringLiteral("[rpm"));
    EXPECT_EQ(rows.row(1).modeCaption, QStringLiteral("100%]"));
    // Trace 2 is named by no value, so its row reports variable -1 and is not usable.
    EXPECT_EQ(rows.row(2).variable, -1);
    EXPECT_FALSE(rows.usable(2));
    EXPECT_EQ(rows.row(3).modeCaption, QStringLiteral("\u00B1100%]"));
    // A value for 100 % of 0 reads 0.001, also in the definition.
    EXPECT_EQ(rows.row(3).valueText, QStringLiteral("0.001"));
    EXPECT_EQ(definitions.RecMsgDefs[0].Values[2].Scale, 0.001);
}

TEST_F(TraceRowsTest, AVariableIsShownOnOneTraceAtMost)
{
    struct Case {
        const char* what;
        int trace;
        std::int32_t variable;
        std::int32_t shown;
        std::vector<std::int32_t> traceNumbers;
    };
    // A variable already on another trace is refused and the row keeps what it had: position on
    // trace 3, nothing on trace 2. Moving trace 1 to current gives {0, 1, 3}, because the old
    // variable must be released in the same step. An index beyond the values changes nothing.
    const Case cases[] = {
        {"trace 2 takes the free variable", 2, 1, 1, {1, 2, 3}},
        {"trace 2 cannot take trace 1's variable", 2, 0, -1, {1, 0, 3}},
        {"trace 3 cannot take trace 1's: it keeps its own", 3, 0, 2, {1, 0, 3}},
        {"trace 1 chooses its own again", 1, 0, 0, {1, 0, 3}},
        {"trace 1 moves to the free variable", 1, 1, 1, {0, 1, 3}},
        {"an index beyond the values", 4, 9, -1, {1, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Choices write into the definition, so each case needs its own copy to start from {1, 0,
        // 3}.
        RecMsgDefinitions fresh = driveDefinitions();
        TraceRows freshRows(fresh);
        freshRows.fill();
        freshRows.choose(c.trace, c.variable);
        EXPECT_EQ(freshRows.row(c.trace).variable, c.shown);
        EXPECT_EQ(traceNumbers(fresh), c.traceNumbers);
    }
}

TEST_F(TraceRowsTest, ModeClicksAndEditsGoIntoTheDefinition)
{
    rows.fill();
    // A reference into the definition, so the checks below see what the rows have written there.
    const RecMsgValue& speed = definitions.RecMsgDefs[0].Values[0];
    // Each click moves on by one mode and wraps after 2: from 1 to 2, then 0, then 1 again.
    const struct {
        std::int32_t mode;
        const char* caption;
    } clicks[] = {{2, "\u00B1100%]"}, {0, "OFF]"}, {1, "100%]"}};
    for (const auto& c : clicks) {
        rows.clickMode(1);
        EXPECT_EQ(rows.row(1).mode, c.mode);
        EXPECT_EQ(speed.GraphMode, c.mode);
        EXPECT_EQ(rows.row(1).modeCaption, QString::fromUtf8(c.caption));
    }
    struct Edit {
        bool offset;
        const char* typed;
        const char* shown;
        double stored;
    };
    // A value for 100 % of 0, or text that is no number, is stored as 0.001, whereas an offset may
    // be 0 or negative.
    const Edit edits[] = {
        {false, "0", "0.001", 0.001},
        {false, "abc", "0.001", 0.001},
        {false, "12345.678", "1.235E+4", 12345.678},
        {true, "xyz", "0.0", 0},
        {true, "-2.5", "-2.5", -2.5},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.typed);
        EXPECT_TRUE(e.offset ? rows.storeOffset(1, QString::fromLatin1(e.typed))
                             : rows.storeValue(1, QString::fromLatin1(e.typed)));
        EXPECT_EQ(e.offset ? rows.row(1).offsetText : rows.row(1).valueText, QString::fromLatin1(e.shown));
        // The number entered is stored, not its formatted text.
        EXPECT_EQ(e.offset ? speed.Offset : speed.Scale, e.stored);
    }
    // A trace without a variable ignores clicks and edits.
    rows.clickMode(2);
    EXPECT_EQ(rows.row(2).mode, 0);
    // The false result tells the caller that nothing was stored, since trace 2 has no variable to
    // take the 5.
    EXPECT_FALSE(rows.storeValue(2, QStringLiteral("5")));
    EXPECT_EQ(traceNumbers(definitions), (std::vector<std::int32_t>{1, 0, 3}));
}

} // namespace
} // namespace korvane::test
