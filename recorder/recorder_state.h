#pragma once
// The recorder's own state: the setup of a run, its one default record, the
// current recording's folder, name, definitions file and definitions, and the
// capture that records runs. The composition root owns the one instance and
// hands it to the recorder's classes.

#include "recorder/capture.h"
#include "recorder/message_definitions.h"

#include <QString>

#include <cstdint>

namespace korvane::recorder {

// A run's setup as the setup file (.grh) holds it; the initial values are
// the defaults.
struct RecordSetup {
    std::int32_t RecordTime = 1000;   // ms
    std::int16_t Cycle = 1;
    std::int16_t Records = 1;
    double TimeVmin = 0.0;
    double TimeVmax = 1000.0;
    std::int16_t TimeVsubdiv = 10;
    double CouplePos = 0.0;
    std::int32_t CoupleSel = 0;
    std::int32_t CoupleOn = 0;
    std::int32_t CoupleDelay = 0;
    std::int32_t TriggerSel = 0;
    std::int16_t DrawLineWidth = 1;
};

struct RecorderState {
    RecorderState() = default;
    // The capture works on this state: it stays where it was made.
    RecorderState(const RecorderState&) = delete;
    RecorderState& operator=(const RecorderState&) = delete;

    QString RecordDir;        // ends with the path separator
    QString RecordFileName;   // empty: no current recording
    // The recording a workspace named while a run was open: the run kept its
    // own folder and file name, and this one is refused by name; else empty.
    QString RecordingNotLoaded;
    QString RecMsgDefPath;    // RecMsgDefFrm.FileName
    RecordSetup Setup;
    RecMsgDefinitions definitions;
    Capture capture{*this};
};

} // namespace korvane::recorder
