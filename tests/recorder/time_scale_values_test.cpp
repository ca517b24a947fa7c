/*
 * Drives TimeScaleEdit, the logic behind a set of input boxes and lists for the time axis, without
 * any window. A test hands in a TimeScaleValues, a definition and the variable index of each of
 * the four traces, types into boxes with edit(), validates with leave() or accept(), and reads the
 * result from text() and values(). The tests keep two things apart: the formatted text a box shows
 * and the number handed back. They also cover the joint check of minimum and maximum, and entries
 * that have no place in a list.
 */
#include "recorder_fixture.h"

#include "recorder/time_scale_values.h"

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using namespace recorder;

// Valid starting values: the range 0 to 1000 is what the minimum and maximum boxes are checked
// against, and Vform "0" shows them without decimals.
TimeScaleValues handedIn()
{
    TimeScaleValues v;
    v.Vform = QStringLiteral("0");
    v.Vmin = 0;
    v.Vmax = 1000;
    v.Vsubdiv = 10;
    v.CouplePos = 0;
    v.CoupleSel = 0;
    v.CoupleOn = 1;
    v.CoupleDelay = 0;
    v.DrawLineWidth = 2;
    return v;
}

// The three units differ, so the unit shown for the level tells which variable was picked.
RecMsgDef definition()
{
    RecMsgDef def;
    def.Values = {variable(QStringLiteral("speed"), 0, 15, true, 1, QStringLiteral("rpm")),
                  variable(QStringLiteral("current"), 16, 31, true, 1, QStringLiteral("A")),
                  variable(QStringLiteral("position"), 32, 47, true, 1, QStringLiteral("inc"))};
    return def;
}

// Typed text stays as it is until the box is left; leaving it limits the number and formats it. A
// minimum of 2000 is cut to the maximum handed in, 1000, and a maximum of -50 is raised to the
// minimum, 0. Subdivisions are held within 1 to 50, and text that is no number counts as 0.
TEST(TimeScaleEditTest, BoxesAreValidatedAgainstTheValuesHandedIn)
{
    struct Case {
        const char* what;
        int box;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"minimum above the maximum", BoxMinimum, "2000", "1000"},
        {"maximum below the minimum", BoxMaximum, "-50", "0"},
        {"minimum below the maximum", BoxMinimum, "500", "500"},
        {"maximum above the minimum", BoxMaximum, "100", "100"},
        {"subdivisions 0", BoxSubdivisions, "0", "1"},
        {"subdivisions 80", BoxSubdivisions, "80", "50"},
        {"subdivisions 12.4", BoxSubdivisions, "12.4", "12"},
        {"delay 12.6", BoxDelay, "12.6", "13"},
        {"level that is no number", BoxLevel, "abc", "0.0"},
        {"level 2.5", BoxLevel, "2.5", "2.5"},
        {"level 12345.678", BoxLevel, "12345.678", "1.235E+4"},
        {"minimum that is no number", BoxMinimum, "x", "0"},
    };
    const RecMsgDef def = definition();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new edit for each case keeps the limits at 0 and 1000 and free of earlier input. The
        // four -1 mean that no trace has a variable.
        TimeScaleEdit edit(handedIn(), &def, {-1, -1, -1, -1});
        edit.edit(c.box, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.text(c.box), QString::fromLatin1(c.typed));
        edit.leave(c.box);
        EXPECT_EQ(edit.text(c.box), QString::fromLatin1(c.shown));
    }
}

TEST(TimeScaleEditTest, OkHandsBackTheNumbersEnteredNotTheirFormattedText)
{
    const RecMsgDef def = definition();
    TimeScaleEdit edit(handedIn(), &def, {-1, -1, -1, -1});
    // The minimum and maximum are limited by the values handed in, not by each other.
    edit.edit(BoxMinimum, QStringLiteral("500"));
    edit.leave(BoxMinimum);
    edit.edit(BoxMaximum, QStringLiteral("600"));
    edit.leave(BoxMaximum);
    edit.edit(BoxSubdivisions, QStringLiteral("12.4"));
    edit.leave(BoxSubdivisions);
    edit.edit(BoxLevel, QStringLiteral("12345.678"));
    edit.leave(BoxLevel);
    // Typed and not left: Ok validates it first.
    edit.edit(BoxDelay, QStringLiteral("12.6"));
    edit.accept();
    const TimeScaleValues& v = edit.values();
    EXPECT_TRUE(v.Changed);
    EXPECT_EQ(v.Vmin, 500);
    EXPECT_EQ(v.Vmax, 600);
    // The box shows "12", but the 12.4 typed is kept, so the number cannot be recovered from the
    // text.
    EXPECT_EQ(v.Vsubdiv, 12.4);
    EXPECT_EQ(v.CouplePos, 12345.678);
    // The delay is the exception: its number is rounded as well, from 12.6 to 13.
    EXPECT_EQ(v.CoupleDelay, 13);
    EXPECT_EQ(edit.text(BoxLevel), QStringLiteral("1.235E+4"));

    // A minimum of 12.7 shows as 13 and stays 12.7.
    TimeScaleEdit fraction(handedIn(), &def, {-1, -1, -1, -1});
    fraction.edit(BoxMinimum, QStringLiteral("12.7"));
    fraction.accept();
    EXPECT_EQ(fraction.text(BoxMinimum), QStringLiteral("13"));
    EXPECT_EQ(fraction.values().Vmin, 12.7);
}

// Each box is limited by the values handed in; Ok also holds the two against
// each other, so that the time axis never runs backwards or has no length.
TEST(TimeScaleEditTest, OkRefusesAMinimumThatIsNotBelowTheMaximum)
{
    const RecMsgDef def = definition();
    struct Case {
        const char* minimum;
        const char* maximum;
        bool accepted;
    };
    // Each of the first two minimums passes its own box, as 500 lies below 1000, and so do the
    // maximums, as 100 and 500 lie above 0; they fail when held against each other, and equal
    // numbers fail too. The third pair is first limited to 1000 and 0 and is then refused.
    const Case cases[] = {{"500", "100", false}, {"500", "500", false}, {"2000", "-50", false},
                          {"100", "500", true}, {"-20", "0.5", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.minimum) + " .. " + c.maximum);
        TimeScaleEdit edit(handedIn(), &def, {-1, -1, -1, -1});
        edit.edit(BoxMinimum, QString::fromLatin1(c.minimum));
        edit.edit(BoxMaximum, QString::fromLatin1(c.maximum));
        EXPECT_EQ(edit.accept(), c.accepted);
        EXPECT_EQ(edit.values().Changed, c.accepted);
        // A refused Ok leaves the values handed in untouched, here 0 and 1000, instead of storing
        // one half of the pair.
        EXPECT_EQ(edit.values().Vmin, c.accepted ? QString::fromLatin1(c.minimum).toDouble() : 0);
        EXPECT_EQ(edit.values().Vmax, c.accepted ? QString::fromLatin1(c.maximum).toDouble() : 1000);
    }
}

TEST(TimeScaleEditTest, FillingValidatesTheValuesHandedIn)
{
    TimeScaleValues in = handedIn();
    // 80 exceeds the limit of 50, so filling the boxes already corrects it, without any box being
    // edited.
    in.Vsubdiv = 80;
    in.CouplePos = 1.5;
    in.CoupleDelay = 7;
    const RecMsgDef def = definition();
    TimeScaleEdit edit(in, &def, {-1, -1, -1, -1});
    EXPECT_EQ(edit.text(BoxMinimum), QStringLiteral("0"));
    EXPECT_EQ(edit.text(BoxMaximum), QStringLiteral("1000"));
    EXPECT_EQ(edit.text(BoxSubdivisions), QStringLiteral("50"));
    EXPECT_EQ(edit.text(BoxLevel), QStringLiteral("1.5"));
    EXPECT_EQ(edit.text(BoxDelay), QStringLiteral("7"));
    // A box left unchanged is not validated again.
    edit.leave(BoxMinimum);
    EXPECT_EQ(edit.text(BoxMinimum), QStringLiteral("0"));
    // The correction made while filling does not count as a change; Changed stays false until Ok.
    EXPECT_FALSE(edit.values().Changed);
    edit.accept();
    // Ok hands back the corrected 50 and not the 80 passed in.
    EXPECT_EQ(edit.values().Vsubdiv, 50);
    EXPECT_EQ(edit.values().CouplePos, 1.5);
}

// The list holds the traces whose variable index exists in the definition, so a position in the
// list differs from the trace number. The edit must translate between them in both directions.
TEST(TimeScaleEditTest, CoupleVariablesAreTheTracesWithAVariable)
{
    const RecMsgDef def = definition();
    struct Case {
        const char* what;
        std::array<std::int32_t, 4> variables;
        std::int32_t coupleSel;
        std::vector<std::int32_t> traces;   // of the list's entries
        int entry;
        QString unit;
        std::int32_t handedBack;
    };
    // With variables {0, -1, 2, -1} the list holds traces 0 and 2. Couple trace 2 is therefore
    // entry 1, with the unit of "position"; couple trace 1 has no variable, so the choice falls
    // back to entry 0 and trace 0 is handed back. Index 7 exceeds the three values and drops its
    // trace. An empty list gives entry -1, the unit "[]" and trace 0.
    const Case cases[] = {
        {"no variable chosen", {-1, -1, -1, -1}, 2, {}, -1, QStringLiteral("[]"), 0},
        {"traces 1 and 3, couple trace 3", {0, -1, 2, -1}, 2, {0, 2}, 1, QStringLiteral("[inc]"), 2},
        {"traces 1 and 3, couple trace 2", {0, -1, 2, -1}, 1, {0, 2}, 0, QStringLiteral("[rpm]"), 0},
        {"a variable index beyond the definition", {7, 1, -1, -1}, 1, {1}, 0, QStringLiteral("[A]"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimeScaleValues in = handedIn();
        in.CoupleSel = c.coupleSel;
        TimeScaleEdit edit(in, &def, c.variables);
        std::vector<std::int32_t> traces;
        for (const CoupleChoice& choice : edit.coupleChoices())
            traces.push_back(choice.trace);
        EXPECT_EQ(traces, c.traces);
        EXPECT_EQ(edit.coupleEntry(), c.entry);
        EXPECT_EQ(edit.levelUnit(), c.unit);
        edit.accept();
        EXPECT_EQ(edit.values().CoupleSel, c.handedBack);
    }
}

TEST(TimeScaleEditTest, EdgeAndLineWidthLists)
{
    const RecMsgDef def = definition();
    struct Case {
        std::int32_t coupleOn;
        std::int16_t width;
        int edgeEntry;
        int widthEntry;
    };
    // The edge number is its own list position, while a line width w stands at position w - 1, so
    // width 4 is entry 3. Numbers outside a list, such as edge 5 or width 0, give entry -1.
    const Case cases[] = {{0, 1, 0, 0}, {2, 4, 2, 3}, {5, 9, -1, -1}, {-1, 0, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coupleOn);
        TimeScaleValues in = handedIn();
        in.CoupleOn = c.coupleOn;
        in.DrawLineWidth = c.width;
        TimeScaleEdit edit(in, &def, {-1, -1, -1, -1});
        EXPECT_EQ(edit.edgeEntry(), c.edgeEntry);
        EXPECT_EQ(edit.lineWidthEntry(), c.widthEntry);
        edit.accept();
        // No entry chosen: the value handed in stays.
        EXPECT_EQ(edit.values().CoupleOn, c.coupleOn);
        EXPECT_EQ(edit.values().DrawLineWidth, c.width);
    }
    TimeScaleEdit edit(handedIn(), &def, {-1, -1, -1, -1});
    edit.chooseEdge(2);
    // Position 3 is handed back as width 4, the reverse of the rule above.
    edit.chooseLineWidth(3);
    edit.accept();
    EXPECT_EQ(edit.values().CoupleOn, 2);
    EXPECT_EQ(edit.values().DrawLineWidth, 4);
    // Choosing no entry explicitly falls back to width 1, unlike an unknown width handed in, which
    // is kept. The new width can be read at once, without another Ok.
    edit.chooseLineWidth(-1);
    EXPECT_EQ(edit.values().DrawLineWidth, 1);
    // Cancelling after an Ok withdraws the Changed mark, which tells the caller whether to take
    // the values over.
    edit.cancel();
    EXPECT_FALSE(edit.values().Changed);
    EXPECT_EQ(TimeScaleEdit::edgeTexts(), (QStringList{QStringLiteral("off"), QStringLiteral("rise"), QStringLiteral("fall")}));
}

} // namespace
} // namespace korvane::test
