// The cycle tables without a window: cells, clipboard text and the step.

#include "startup_tuning/tuning_cycles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane::startup_tuning {
namespace {

// Each typed text goes through commitCycleCell and is then checked twice: as the text
// cycleCellText shows and as the number in the grid. Row 4 as the user counts it is index 3 of the
// row store.
TEST(TuningCyclesTest, CellsAreLimitedScaledAndShownByTheirColumn)
{
    struct Case {
        int mode;
        bool torque;
        int column;
        const char* typed;
        std::int32_t stored;
        const char* shown;
    };
    // Mode 2 shows the limits plainly: a profile number of 7 is stored as 3, a scale of 150 as 100
    // and one of -9 as 0. A half goes to the even neighbour, so 12.5 is 12. Negative times are
    // kept in mode 1 but become 0 in mode 0.
    const Case cases[] = {
        {0, true, 1, "50", 16384, "50.00"},     // 50 x 327.67 = 16383.5, to even
        {0, true, 1, "150", 32767, "100.00"},
        {0, true, 1, "-150", -32767, "-100.00"},
        {0, false, 1, "40000", 32767, "32767"},
        {0, false, 2, "-5", 0, "0"},
        {0, false, 1, "abc", 0, "0"},
        {0, false, 1, "12.5", 12, "12"},
        {1, false, 1, "-3000000000", -2147483647, "-2147483647"},
        {1, false, 2, "-40000", -32767, "-32767"},
        {1, false, 3, "-500", -500, "-500"},
        {2, false, 1, "7", 3, "3"},
        {2, false, 2, "-9", 0, "0"},
        {2, false, 2, "150", 100, "100"},
        // Texts that are no numbers are 0; a number too large for a double is limited as any too large one.
        {0, true, 1, "nan", 0, "0.00"},
        {0, false, 1, "-inf", 0, "0"},
        {1, false, 1, "Infinity", 0, "0"},
        {1, false, 3, "NaN", 0, "0"},
        {0, true, 1, "1e999", 32767, "100.00"},
        {1, false, 1, "-1e999", -2147483647, "-2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.typed);
        TuningSettings s;
        // Set before the commit, since column 1 of mode 0 belongs to Trq or to Vel depending on
        // this value.
        s.mode0veltrqmode = c.torque ? 1 : 0;
        commitCycleCell(s, c.mode, 4, c.column, c.typed);
        EXPECT_EQ(cycleCellText(s, c.mode, 4, c.column), c.shown);
        // The number is read from the field itself, so a mistake shared by commitCycleCell and
        // cycleCellText could not hide behind a right text.
        const std::int32_t stored = c.mode == 0 ? (c.column == 1 ? (c.torque ? s.Mode0Grid[3].Trq : s.Mode0Grid[3].Vel)
                                                                 : s.Mode0Grid[3].VelT)
                                    : c.mode == 1 ? (c.column == 1   ? s.Mode1Grid[3].Pos
                                                     : c.column == 2 ? s.Mode1Grid[3].Vel
                                                                     : s.Mode1Grid[3].T)
                                                  : (c.column == 1 ? s.Mode2Grid[3].GridProfNum : s.Mode2Grid[3].ProfScl);
        EXPECT_EQ(stored, c.stored);
    }
    TuningSettings s;
    EXPECT_EQ(cycleHeader(s, 0, 1), "v [rpm]");
    s.mode0veltrqmode = 1;
    EXPECT_EQ(cycleHeader(s, 0, 1), "M [%]");
    EXPECT_EQ(cycleHeader(s, 2, 2), "Prof scale");
}

TEST(TuningCyclesTest, CopiedRowsPasteBackAndNeverPastTheRowStore)
{
    TuningSettings s;
    s.Mode1Grid[1] = {1000, 500, 2000};
    s.Mode1Grid[2] = {0, 500, -500};
    const auto shown = [&](int row, int column) { return cycleCellText(s, 1, row, column); };
    // The current cell is row 2, column 1 and the selection ends at row 3, column 3. Cells are
    // parted by tabs and each row ends with CR LF, the last one too, because pasting counts a line
    // only by its end.
    const QString copied = copyCycleCells(shown, 2, 1, 3, 3);
    EXPECT_EQ(copied, "1000\t500\t2000\r\n0\t500\t-500\r\n");
    EXPECT_EQ(copyCycleCells(shown, 2, 1, 1, 3), "") << "a selection above the current cell";
    EXPECT_EQ(copyCycleCells(shown, 2, 2, 3, 1), "\r\n\r\n") << "one left of it";

    struct Case {
        int row;
        int rows;   // the grid shows afterwards
    };
    // Two lines pasted at row 9 end in row 10, so ten rows show. At row 10 the second line lands
    // in the spare row 11, and at row 11 it has no place and is dropped.
    for (const Case c : {Case{9, 10}, Case{10, 11}, Case{11, 11}}) {
        SCOPED_TRACE(c.row);
        TuningSettings t;
        EXPECT_EQ(pasteCycleCells(t, 1, c.row, 1, copied), c.rows);
        EXPECT_EQ(t.Mode1Grid[std::size_t(c.row - 1)].T, 2000);
        if (c.row < 11) {
            EXPECT_EQ(t.Mode1Grid[std::size_t(c.row)].T, -500);
        }
    }

    // Many lines from the last row: nothing beyond the store, text after the last line end dropped.
    TuningSettings t;
    QString many;
    for (int i = 0; i < 50; ++i)
        many += QStringLiteral("%1\t1\t2\r\n").arg(i);
    EXPECT_EQ(pasteCycleCells(t, 2, 10, 1, many + "3\t4"), 11);
    EXPECT_EQ(t.Mode2Grid[9].GridProfNum, 0);
    EXPECT_EQ(t.Mode2Grid[10].GridProfNum, 1);
    EXPECT_EQ(t.Mode2Grid[10].ProfScl, 1);

    // From column 0 (a selected row): the row number is not stored; fields beyond the last column dropped.
    TuningSettings u;
    // Row 0 is taken as row 1 here, so the line lands at index 0 of the store. 7 belongs to the
    // row-number column, 300 and 400 fill the two data columns, and 999 has no column.
    pasteCycleCells(u, 0, 0, 0, "7\t300\t400\t999\r\n");
    EXPECT_EQ(u.Mode0Grid[0].Vel, 300);
    EXPECT_EQ(u.Mode0Grid[0].VelT, 400);
    EXPECT_EQ(pasteCycleCells(u, 0, 3, 1, ""), 10);
}

TEST(TuningCyclesTest, LongLinesPasteTheirFirstCellsAndSkipTheRest)
{
    // Each line has three real cells followed by 200000 fields of x. The surplus fields must
    // neither be stored nor spill into the next row.
    QString line = QStringLiteral("100\t200\t300");
    for (int i = 0; i < 200000; ++i)
        line += QStringLiteral("\tx");
    const QString text = line + QStringLiteral("\r\n") + line + QStringLiteral("\r\n") + line;
    TuningSettings t;
    EXPECT_EQ(pasteCycleCells(t, 1, 1, 1, text), 10);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(t.Mode1Grid[std::size_t(row)].Pos, 100);
        EXPECT_EQ(t.Mode1Grid[std::size_t(row)].Vel, 200);
        EXPECT_EQ(t.Mode1Grid[std::size_t(row)].T, 300);
    }
    EXPECT_EQ(t.Mode1Grid[2].Pos, 0) << "no line end after the last line";
    // From the second column a line's first cells fill the columns left.
    EXPECT_EQ(pasteCycleCells(t, 1, 5, 2, text), 10);
    EXPECT_EQ(t.Mode1Grid[4].Pos, 0);
    EXPECT_EQ(t.Mode1Grid[4].Vel, 100);
    EXPECT_EQ(t.Mode1Grid[4].T, 200);
}

TEST(TuningCyclesTest, AStepRunsTheRowsByTimeAndByPositionReached)
{
    // Mode 1: (1000, 500, 2000 ms), (0, 500, -500 ms: position reached, then 0.5 s), (0, 0, 0: end).
    TuningSettings s;
    s.Mode1Grid[0] = {1000, 500, 2000};
    s.Mode1Grid[1] = {0, 500, -500};
    s.Mode1CycleRow = 1;
    CycleProgress p;
    struct Tick {
        double now;
        bool positionOk;
        int selected;
        int rowAfter;
    };
    // Row 1 needs more than 2.0 s: at 2.0 it still holds, at 2.2 the row moves on, and the tick
    // after that selects row 2 and returns its number. Row 2 starts its 0.5 s when the position is
    // reported at 2.8, so the 0.4 s at 3.2 are too short and the 0.6 s at 3.4 are enough, though
    // positionOk is false again by then.
    const Tick ticks[] = {
        {0.0, false, 1, 1},   {1.8, false, 0, 1},  {2.0, false, 0, 1}, {2.2, false, 0, 2},
        {2.4, false, 2, 2},   {2.6, false, 0, 2},  {2.8, true, 0, 2},  {3.2, false, 0, 2},
        {3.4, false, 0, 3},   {3.6, false, 0, 1},  {3.8, false, 1, 1},
    };
    for (const Tick& t : ticks) {
        SCOPED_TRACE(t.now);
        EXPECT_EQ(stepCycle(s, 1, p, t.now, t.positionOk), t.selected);
        EXPECT_EQ(s.Mode1CycleRow, t.rowAfter);
        if (t.selected == 2) {
            EXPECT_EQ(s.Mode1CyclePos, 0);
            EXPECT_EQ(s.Mode1CycleVel, 500);
        }
    }
    EXPECT_EQ(s.Mode1CyclePos, 1000) << "the third row restarts without sending its own values";

    // Mode 0: a row with time 0 ends the cycle whatever its value; a negative time holds.
    TuningSettings z;
    z.Mode0Grid[0] = {100, 200, 0, 0};
    z.Mode0Grid[1] = {-100, 0, 0, 0};
    z.Mode0CycleRow = 1;
    CycleProgress q;
    EXPECT_EQ(stepCycle(z, 0, q, 10.0, false), 1);
    EXPECT_EQ(z.Mode0CycleVel, 100);
    // 0.3 s have passed against a time of 200 ms, so the row moves on. Row 2 has time 0 and sends
    // the cycle back to row 1 at the next tick, with 100 still in force and not its own -100.
    EXPECT_EQ(stepCycle(z, 0, q, 10.3, false), 0);
    EXPECT_EQ(z.Mode0CycleRow, 2);
    EXPECT_EQ(stepCycle(z, 0, q, 10.4, false), 0);
    EXPECT_EQ(z.Mode0CycleRow, 1);
    EXPECT_EQ(z.Mode0CycleVel, 100);
    z.Mode0Grid[0].VelT = -5;
    for (double now : {11.0, 20.0, 100.0})
        EXPECT_EQ(stepCycle(z, 0, q, now, true), 0);
    EXPECT_EQ(z.Mode0CycleRow, 1);

    // Off: the progress is reset.
    z.Mode0CycleRow = 0;
    q.state = 2;
    EXPECT_EQ(stepCycle(z, 0, q, 200.0, false), 0);
    EXPECT_EQ(q.state, 0);

    // Row 10 wraps to row 1.
    TuningSettings w;
    w.Mode2Grid[9] = {2, 50, 100};
    // The store has an eleventh row for pasting, but a cycle runs rows 1 to 10.
    w.Mode2CycleRow = 10;
    CycleProgress r;
    EXPECT_EQ(stepCycle(w, 2, r, 0.0, false), 10);
    EXPECT_EQ(w.Mode2CycleProfNum, 2);
    EXPECT_EQ(w.Mode2CycleProfScl, 50);
    stepCycle(w, 2, r, 0.2, false);
    EXPECT_EQ(w.Mode2CycleRow, 1);
}

} // namespace
} // namespace korvane::startup_tuning
