/*
 * Edits, copies, pastes and runs the cycle tables, which are held in the settings. Typed and
 * pasted cells both go through commitCycleCell, which scales, limits and rounds before storing.
 * stepCycle must get the same CycleProgress back on each tick: it copies the current row into the
 * mode's cycle values, waits for time or position, then moves the row number kept in the settings.
 * In mode 0 the velocity/torque choice selects between two separate sets of values and times.
 */
#include "startup_tuning/tuning_cycles.h"

#include "shell/core/shared_procedures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace korvane::startup_tuning {

namespace {

// 32767 stands for 100 %: 10 typed gives 3276.7, stored as 3277 and shown as 10.00.
constexpr double TorquePercent = 327.67;
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();

struct Column {
    std::int32_t low;
    std::int32_t high;
    bool torque;   // typed in %, shown with two places
};

bool torqueShown(const TuningSettings& s) { return s.mode0veltrqmode != 0; }

// Limits are in stored units. A mode other than 0 and 1 is handled as mode 2, here and in the
// switches below.
Column columnOf(const TuningSettings& s, int mode, int column)
{
    switch (mode) {
    case 0:
        if (column == 1)
            return {-32767, 32767, torqueShown(s)};
        return {0, Int32Max, false};
    case 1:
        if (column == 1)
            return {-Int32Max, Int32Max, false};
        if (column == 2)
            return {-32767, 32767, false};
        return {-Int32Max, Int32Max, false};
    default:
        if (column == 1)
            return {0, 3, false};
        if (column == 2)
            return {0, 100, false};
        return {-Int32Max, Int32Max, false};
    }
}

// The stored value of a cell, for const and changing settings alike.
template <class Settings>
auto cell(Settings& s, int mode, int row, int column) -> decltype(&s.Mode1Grid[0].Pos)
{
    // Rows count from 1, the store from 0; at throws for a row outside the store, so callers must
    // pass a valid one.
    const auto at = static_cast<std::size_t>(row - 1);
    switch (mode) {
    case 0: {
        auto& r = s.Mode0Grid.at(at);
        if (torqueShown(s))
            return column == 1 ? &r.Trq : &r.TrqT;
        return column == 1 ? &r.Vel : &r.VelT;
    }
    case 1: {
        auto& r = s.Mode1Grid.at(at);
        return column == 1 ? &r.Pos : column == 2 ? &r.Vel : &r.T;
    }
    default: {
        auto& r = s.Mode2Grid.at(at);
        return column == 1 ? &r.GridProfNum : column == 2 ? &r.ProfScl : &r.T;
    }
    }
}

// Refusing column 0 lets a paste that starts at the row-number column use up a field without
// storing it.
bool isCell(int mode, int row, int column)
{
    return row >= 1 && row <= CyclePasteRows && column >= 1 && column <= cycleLastColumn(mode);
}

// The row's time and, for modes 1 and 2, its second value.
struct RowTiming {
    std::int32_t time;
    std::int32_t second;
};

RowTiming timingOf(const TuningSettings& s, int mode, int row)
{
    const auto at = static_cast<std::size_t>(row - 1);
    switch (mode) {
    case 0: {
        const Mode0GridRow& r = s.Mode0Grid.at(at);
        return {torqueShown(s) ? r.TrqT : r.VelT, 0};
    }
    case 1: return {s.Mode1Grid.at(at).T, s.Mode1Grid.at(at).Vel};
    default: return {s.Mode2Grid.at(at).T, s.Mode2Grid.at(at).ProfScl};
    }
}

void loadRow(TuningSettings& s, int mode, int row)
{
    const auto at = static_cast<std::size_t>(row - 1);
    switch (mode) {
    case 0:
        if (torqueShown(s))
            s.Mode0CycleTrq = s.Mode0Grid.at(at).Trq;
        else
            s.Mode0CycleVel = s.Mode0Grid.at(at).Vel;
        break;
    case 1:
        s.Mode1CyclePos = s.Mode1Grid.at(at).Pos;
        s.Mode1CycleVel = s.Mode1Grid.at(at).Vel;
        break;
    default:
        s.Mode2CycleProfNum = s.Mode2Grid.at(at).GridProfNum;
        s.Mode2CycleProfScl = s.Mode2Grid.at(at).ProfScl;
        break;
    }
}

std::int32_t& cycleRow(TuningSettings& s, int mode)
{
    return mode == 0 ? s.Mode0CycleRow : mode == 1 ? s.Mode1CycleRow : s.Mode2CycleRow;
}

// Row 10 is followed by row 1. State 0 makes the next tick load the new row, so moving on and
// loading take two ticks.
void nextRow(std::int32_t& row, CycleProgress& p)
{
    row = row >= CycleRows ? 1 : row + 1;
    p.state = 0;
}

} // namespace

int cycleLastColumn(int mode) { return mode == 0 ? 2 : 3; }

QString cycleHeader(const TuningSettings& s, int mode, int column)
{
    static const char* const headers[3][3] = {{"v [rpm]", "t [ms]", ""},
                                              {"s [counts]", "v [rpm]", "t [ms]"},
                                              {"Prof num", "Prof scale", "t [ms]"}};
    if (mode == 0 && column == 1 && torqueShown(s))
        return QStringLiteral("M [%]");
    return QString::fromLatin1(headers[mode][column - 1]);
}

QString cycleCellText(const TuningSettings& s, int mode, int row, int column)
{
    const std::int32_t value = *cell(s, mode, row, column);
    if (columnOf(s, mode, column).torque)
        return QString::number(value / TorquePercent, 'f', 2);
    return QString::number(value);
}

void commitCycleCell(TuningSettings& s, int mode, int row, int column, const QString& text)
{
    if (!isCell(mode, row, column))
        return;
    const Column c = columnOf(s, mode, column);
    // Scaling comes before limiting because the range is in stored units: 150 % becomes 49150.5
    // and is limited to 32767.
    double value = shell::SafeCDbl(text);
    if (c.torque)
        value *= TorquePercent;
    value = shell::Clamp(value, double(c.low), double(c.high));
    *cell(s, mode, row, column) = static_cast<std::int32_t>(std::nearbyint(value));
}

QString copyCycleCells(const std::function<QString(int row, int column)>& cellText, int row, int column, int lastRow,
                       int lastColumn)
{
    QString text;
    for (int r = row; r <= lastRow; ++r) {
        for (int c = column; c <= lastColumn; ++c) {
            if (c > column)
                text += QLatin1Char('\t');
            text += cellText(r, c);
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

int pasteCycleCells(TuningSettings& s, int mode, int row, int column, const QString& text)
{
    // One pass over the text: a line is read up to the grid's last column and
    // the rest of it skipped, so a long line costs no more than finding its end.
    const QStringView all(text);
    const int lastColumn = cycleLastColumn(mode);
    int rows = CycleRows;
    row = std::max(row, 1);
    // Each turn takes one complete line. Two lines pasted at row 10 fill rows 10 and 11 and give
    // 11; a single line at row 3 gives 10.
    for (qsizetype lineStart = 0; row <= CyclePasteRows; ++row) {
        const qsizetype lineEnd = all.indexOf(u"\r\n", lineStart);
        if (lineEnd < 0)
            break;   // text after the last line end is not pasted
        rows = std::max(rows, row);
        const QStringView line = all.sliced(lineStart, lineEnd - lineStart);
        qsizetype fieldStart = 0;
        // A line without further tabs leaves the cells to its right as they were, while an empty
        // field or an empty line stores 0. The fields 5, empty and 7 from column 1 of mode 1 give
        // 5, 0 and 7.
        for (int c = column; c <= lastColumn; ++c) {
            const qsizetype tab = line.indexOf(u'\t', fieldStart);
            const qsizetype fieldEnd = tab < 0 ? line.size() : tab;
            commitCycleCell(s, mode, row, c, line.sliced(fieldStart, fieldEnd - fieldStart).toString());
            if (tab < 0)
                break;
            fieldStart = tab + 1;
        }
        lineStart = lineEnd + 2;
    }
    return rows;
}

// In state 0 the row is not yet loaded, in state 1 it is loaded and waiting, in state 2 the
// position was reached and the extra time runs. Row 0 means stopped and clears the state, so a
// later start begins with loading. The tick that moves on to another row still gives 0.
int stepCycle(TuningSettings& s, int mode, CycleProgress& p, double now, bool positionOk)
{
    std::int32_t& row = cycleRow(s, mode);
    if (row == 0) {
        p.state = 0;
        return 0;
    }
    if (row < 1 || row > CycleRows)
        row = 1;
    const RowTiming timing = timingOf(s, mode, row);
    const std::int32_t t = timing.time;
    auto load = [&] {
        loadRow(s, mode, row);
        p.state = 1;
        return row;
    };
    if (t > 0) {
        if (p.state == 0) {
            // Set once at loading, so changing the time to another positive one does not alter a
            // wait already running. 250 ms loaded at 10.0 s end on the first tick after 10.25 s.
            p.deadline = now + t / 1000.0;
            return load();
        }
        if (p.state == 1 && now > p.deadline)
            nextRow(row, p);
        return 0;
    }
    // Time 0 marks the end, in modes 1 and 2 only if the second value is 0 too. The cycle does not
    // stop there but goes on from row 1 at the next tick.
    if (mode == 0 || (t == 0 && timing.second == 0)) {
        if (t == 0) {
            row = 1;   // end of the cycle
            p.state = 0;
        }
        return 0;   // a negative time in mode 0 holds the row
    }
    // Loading returns before positionOk is looked at, because the last reply still belongs to the
    // previous values.
    if (p.state == 0)
        return load();
    if (t < 0) {
        if (p.state == 1 && positionOk) {
            // Widened to double before abs, since the lowest 32-bit integer has no positive
            // counterpart. With -500 and the position reached at 12.0 s, the row ends after 12.5
            // s.
            p.deadline = now + std::abs(double(t)) / 1000.0;
            p.state = 2;
        } else if (p.state == 2 && now > p.deadline) {
            nextRow(row, p);
        }
    } else if (p.state == 1 && positionOk) {
        nextRow(row, p);
    }
    return 0;
}

} // namespace korvane::startup_tuning
