/*
 * Tests the two measuring cursors over recorded samples and the zoom rectangle drawn over the
 * plot, both as plain objects without a window. Cursor tests move a cursor by position or by key
 * and read back its index, time or labels. The sample values grow in straight lines, so expected
 * labels can be worked out by hand. The zoom test runs press, drag and release in that order.
 */
#include "recorder/graph_zoom.h"
#include "recorder/record_cursors.h"

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using namespace recorder;

// Samples at 0, 10, ... ms; trace k's value at sample i is k * i.
std::vector<CursorSample> samples(int count)
{
    // Traces count from 1 but Value from 0: sample 3 is 30 ms with 3, 6, 9 and 12, and the 9 is
    // Value[2].
    std::vector<CursorSample> out;
    for (int i = 0; i < count; ++i)
        out.push_back({10.0 * i, {1.0 * i, 2.0 * i, 3.0 * i, 4.0 * i}});
    return out;
}

TEST(RecordCursorsTest, OneZeroSampleShowsZerosEverywhere)
{
    RecordCursors c;
    // reset leaves one sample of zeros rather than none, so the labels still have a sample to
    // show.
    c.reset();
    const CursorLabels l = c.labels();
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(l.value[row], QStringLiteral("0.0")) << row;
        EXPECT_EQ(l.difference[row], QStringLiteral("@0.0")) << row;
    }
    EXPECT_EQ(c.time(1), 0);
    EXPECT_EQ(c.time(2), 0);
}

TEST(RecordCursorsTest, PositionsStayWithinTheSamples)
{
    RecordCursors c;
    c.setSamples(samples(30));
    struct Case {
        int cursor;
        int position;
        int placed;
    };
    const Case cases[] = {{1, 5, 5}, {2, 29, 29}, {1, -3, 0}, {2, 30, 29}, {1, 1000, 29}, {2, 12, 12}};
    for (const Case& c2 : cases)
        EXPECT_EQ(c.place(c2.cursor, c2.position), c2.placed) << c2.cursor << ' ' << c2.position;
    // New samples: both cursors clamp into them.
    c.setSamples(samples(10));
    // The cursors stood at 29 and 12, both beyond 9, the last index of ten samples.
    EXPECT_EQ(c.index(1), 9);
    EXPECT_EQ(c.index(2), 9);
    c.reset();
    EXPECT_EQ(c.index(1), 0);
    EXPECT_EQ(c.samples().size(), 1u);
}

TEST(RecordCursorsTest, KeysStepTheCursors)
{
    using Qt::AltModifier;
    using Qt::ControlModifier;
    using Qt::ShiftModifier;
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool consumed;
        int cursor1;
        int cursor2;
    };
    // Both cursors start on sample 15 of 30.
    const Case cases[] = {
        {"Ctrl+Right", Qt::Key_Right, ControlModifier, true, 16, 15},
        {"Ctrl+Left", Qt::Key_Left, ControlModifier, true, 14, 15},
        {"Alt+Right", Qt::Key_Right, AltModifier, true, 15, 16},
        {"Shift+Ctrl+Right", Qt::Key_Right, ShiftModifier | ControlModifier, true, 25, 15},
        {"Shift+Alt+Left", Qt::Key_Left, ShiftModifier | AltModifier, true, 15, 5},
        {"Shift+Ctrl+Left twice stops at 0", Qt::Key_Left, ShiftModifier | ControlModifier, true, 0, 15},
        {"Ctrl+Alt passes", Qt::Key_Right, ControlModifier | AltModifier, false, 15, 15},
        {"plain Right passes", Qt::Key_Right, Qt::NoModifier, false, 15, 15},
        {"Ctrl+Up passes", Qt::Key_Up, ControlModifier, false, 15, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordCursors cursors;
        cursors.setSamples(samples(30));
        cursors.place(1, 15);
        cursors.place(2, 15);
        const CursorLabels before = cursors.labels();
        // Ctrl moves cursor 1, Alt moves cursor 2, and Shift makes the step 10 instead of 1. With
        // both or neither of Ctrl and Alt, or with the Up key, the result is false and nothing
        // moves.
        EXPECT_EQ(cursors.stepByKey(c.key, c.modifiers), c.consumed);
        // The row is found by the word in its name. From 15 the first press gives 5; the second
        // would give -5 and stops at 0.
        if (std::string(c.what).find("twice") != std::string::npos)
            cursors.stepByKey(c.key, c.modifiers);
        EXPECT_EQ(cursors.index(1), c.cursor1);
        EXPECT_EQ(cursors.index(2), c.cursor2);
        // Moving only cursor 2 keeps the value labels.
        if (c.cursor1 == 15) {
            EXPECT_EQ(cursors.labels().value, before.value);
        }
    }
    RecordCursors atEnd;
    atEnd.setSamples(samples(30));
    atEnd.place(1, 29);
    // The key is consumed even when the cursor has no room to move.
    EXPECT_TRUE(atEnd.stepByKey(Qt::Key_Right, ControlModifier));
    EXPECT_EQ(atEnd.index(1), 29);
}

TEST(RecordCursorsTest, LabelsShowCursorOneAndTheDifferenceToCursorTwo)
{
    RecordCursors c;
    std::vector<CursorSample> s = samples(400);
    // This replaces a 9 to bring in the exponent form; the difference is 900 - 12345.678 =
    // -11445.678, shown as -1.145E+4.
    s[3].Value[2] = 12345.678;
    c.setSamples(s);
    c.place(1, 3);
    c.place(2, 300);
    const CursorLabels l = c.labels();
    // Row 0 is the time in seconds, the rest are the traces. Differences are cursor 2 minus cursor
    // 1, as in 3.00 - 0.03 = 2.97, while time() stays in milliseconds.
    const std::array<QString, 5> values{QStringLiteral("0.03"), QStringLiteral("3.0"), QStringLiteral("6.0"),
                                        QStringLiteral("1.235E+4"), QStringLiteral("12.0")};
    const std::array<QString, 5> differences{QStringLiteral("@2.97"), QStringLiteral("@297.0"),
                                             QStringLiteral("@594.0"), QStringLiteral("@-1.145E+4"),
                                             QStringLiteral("@1188.0")};
    EXPECT_EQ(l.value, values);
    EXPECT_EQ(l.difference, differences);
    EXPECT_EQ(c.time(2), 3000);
}

TEST(GraphZoomTest, TheRectangleGrowsRightAndDownToThePlotsEdges)
{
    // The plot: 0..1000 ms, 0..100 %.
    const GraphScale scale{0, 100, 1000, -100};
    struct Case {
        const char* what;
        double x0, y0;
        std::vector<std::pair<double, double>> moves;
        std::optional<ZoomRect> zoom;
    };
    // A ZoomRect holds the pressed corner, then width and height, and the last move decides: (100,
    // 80) to (400, 30) gives 300 by 50. From (900, 30) the width stops at 1000 - 900 = 100 and the
    // height at 30 - 0 = 30.
    const Case cases[] = {
        {"a drag", 100, 80, {{300, 50}, {400, 30}}, ZoomRect{100, 80, 300, 50}},
        {"up and to the left: one unit", 100, 80, {{50, 90}}, ZoomRect{100, 80, 1, 1}},
        {"beyond the edges: ends there", 900, 30, {{2000, -50}}, ZoomRect{900, 30, 100, 30}},
        {"a click without moving", 100, 80, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraphZoom z;
        EXPECT_FALSE(z.visible());
        z.press(c.x0, c.y0);
        EXPECT_TRUE(z.visible());
        for (auto [x, y] : c.moves)
            z.drag(x, y, scale);
        EXPECT_EQ(z.release(), c.zoom);
        EXPECT_FALSE(z.visible());
        // The first release ended the rectangle, so a second one has nothing to return.
        EXPECT_FALSE(z.release());
    }
    GraphZoom idle;
    // A drag without a press before it must not start a rectangle.
    idle.drag(10, 10, scale);
    EXPECT_FALSE(idle.visible());
}

} // namespace
} // namespace korvane::test
