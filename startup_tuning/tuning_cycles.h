#pragma once
// The tuning window's three cycle tables: the cells of a grid (rows 1 to 10,
// column 0 the row number), their ranges and formats, copying and pasting
// them as tab-separated lines, and the step that runs a table's rows one
// after the other on the window's tick.

#include "startup_tuning/tuning_settings.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace korvane::startup_tuning {

inline constexpr int CycleRows = 10;
// A paste may append one row beyond the shown ones; it is never run or saved.
inline constexpr int CyclePasteRows = CycleTableSize;

// The last data column of mode's grid: 2 in mode 0, 3 in modes 1 and 2.
int cycleLastColumn(int mode);
// The header texts of columns 1 up.
QString cycleHeader(const TuningSettings& settings, int mode, int column);
// A stored cell (row 1 to 11, column 1 up) in its format.
QString cycleCellText(const TuningSettings& settings, int mode, int row, int column);
// Takes a typed cell: text that is no number is 0, a torque is typed in %,
// the value is limited to the column's range and rounded (halves to even).
void commitCycleCell(TuningSettings& settings, int mode, int row, int column, const QString& text);

// Cells from (row, column) to (lastRow, lastColumn), each row's cells joined
// by tabs and every row ended by CR LF. `cellText` gives a shown cell.
QString copyCycleCells(const std::function<QString(int row, int column)>& cellText, int row, int column, int lastRow,
                       int lastColumn);
// Pastes tab-separated lines from (row, column): fields in column 0 and
// beyond the last column are dropped, and so are lines past the row store
// (row 11); text after the last CR LF is not pasted. The number of rows the
// grid must show afterwards (at least 10). Takes time in proportion to the
// text's length.
int pasteCycleCells(TuningSettings& settings, int mode, int row, int column, const QString& text);

// The progress of a running cycle within its row.
struct CycleProgress {
    std::int32_t state = 0;
    double deadline = 0.0;   // seconds on a monotonic clock
};

// One tick of mode's cycle at `now` (seconds, monotonic), with the position
// reached of the last reply. The row whose values were just taken up, or 0.
int stepCycle(TuningSettings& settings, int mode, CycleProgress& progress, double now, bool positionOk);

} // namespace korvane::startup_tuning
