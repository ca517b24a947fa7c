#pragma once
// Export of the current recording as tab-separated text: a description file
// (the recording, its variables, trigger and graph settings) and one file per
// exported take with the decoded values of the four traces.

#include "recorder/recorder_state.h"

#include <QString>

#include <array>
#include <cstdint>
#include <set>

namespace korvane::recorder {

// What the recorder window shows for one trace.
struct ExportTrace {
    std::int32_t variable = -1;   // index in the current definition's values; -1: no variable chosen
    QString variableText;         // the variable box's text
    QString unitCaption;          // the unit label: "[" and the unit
    QString offsetText;
    QString valueText;            // value for 100 %
    std::int32_t mode = 0;        // 0 off, 1 100 %, 2 +-100 %
};

struct ExportRequest {
    QString path;                 // the description file
    QString messageText;          // the message box's text: identifier and name
    std::array<ExportTrace, 4> traces;
    bool allTakes = true;         // "Show All" selected
    std::set<std::int32_t> takes; // else the selected take numbers
};

enum ExportResult : std::int32_t { ExportWritten = 0, ExportNoRecordData = 1, ExportFailed = -1 };

// RecGraphicFrm.ExportRec. Failed also when a file to write is one of the
// current recording's own; files already written stay. It runs through
// without handing control to the event loop: no window handler can change
// the state or the definitions it reads while it writes.
std::int32_t ExportRec(const RecorderState& state, const ExportRequest& request);

} // namespace korvane::recorder
