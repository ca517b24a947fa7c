#pragma once
// The printed page of the recorder graph: the page header naming the
// message, the table of the four traces, the record information, the
// selected takes of the current recording at the window's current scales
// (drawn by the take plotter the screen uses), the two cursors with their
// values while the window shows them, and the coupling setting.

#include <QString>

#include <array>
#include <cstdint>
#include <set>

#include "recorder/graph_zoom.h"
#include "recorder/plot_surface.h"
#include "recorder/recorder_state.h"

class QPrinter;

namespace korvane::recorder {

// A trace row as the window shows it.
struct RecordPageTrace {
    QString variableText;
    QString offsetText;
    QString valueText;     // value for 100 %
    QString unitCaption;   // "[" and the unit
    std::int32_t mode = 0;   // 0 off, 1 100 %, 2 +-100 %
    std::int32_t colour = 0;
};

// The window's cursor panel: row 0 the time, rows 1..4 the traces.
struct RecordPageCursors {
    bool shown = false;
    std::array<double, 2> time{};   // ms on the graph, cursor 1 and 2
    std::int32_t lineColour = 0;
    std::array<bool, 5> rowShown{};
    std::array<QString, 5> value;
    std::array<QString, 5> difference;
    std::array<QString, 5> unit;
    std::array<std::int32_t, 5> colour{};
};

struct RecordGraphPage {
    const RecorderState& state;   // the recording, its setup and definitions
    QString messageText{};        // the message box's text
    std::array<RecordPageTrace, 4> traces{};
    bool showAll = false;
    std::set<std::int32_t> takes{};
    GraphScale scale{};           // the graph's coordinate system as the view left it
    bool zoomed = false;
    RecordPageCursors cursors{};
    QString workDir{};            // the page header's project: the workspace folder
    QString workspaceFile{};      // the page header's file text: the workspace file's name
};

// "VOK-Record: " and the message box's text.
QString RecordGraphTitle(const QString& messageText);

// Everything below the page header, from the printer's current position.
void PrintRecordGraph(PlotSurface& printer, const RecordGraphPage& page);

// The whole page as one job on the printer. False when the job could not be
// started or the printer failed while it was composed; a failed job is
// aborted, so no half page is printed.
bool PrintRecordGraphPage(QPrinter& printer, const RecordGraphPage& page);

} // namespace korvane::recorder
