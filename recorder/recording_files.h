#pragma once
// A recording is three files with one folder and title: the recorder setup
// (.grh), the message definitions (.mdf) and the record data (.rec). Loading
// and saving move the three together and name the current recording
// (RecordDir, RecordFileName).

#include "recorder/recorder_state.h"

#include <QString>

#include <stdexcept>

namespace korvane::recorder {

// A recording's file could not be written, copied or removed.
class RecordingFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Brings every field into its range (a take at least 1 ms, a cycle at least 1,
// at most 99 takes, ...); values that are no number take their default.
void clampRecordSetup(RecordSetup& setup);

// The setup file's section: missing keys keep their defaults, everything clamped.
RecordSetup readRecordSetupFile(const QString& path);
// Writes the twelve keys into the file, keeping its other content; the old
// file survives a failure whole. Throws RecordingFileError.
void writeRecordSetupFile(const QString& path, const RecordSetup& setup);

// The file of a recording with folder `dir` (with its separator), `title` and
// extension `ext` (without the point): an existing file whose name matches
// whatever its case, else the name with the extension in lower case.
QString recordingFile(const QString& dir, const QString& title, const QString& ext);

// Where recordings go when no folder is named: created when missing.
QString defaultRecordFolder();

// RecGraphicFrm.Load: reads the setup and the definitions beside `path` (any
// of the three files), reports missing ones in one message, and names the
// recording current. Nothing for an empty path; refused while a run is open.
// True when `path` became the current recording.
bool LoadRecording(RecorderState& state, const QString& path);
// RecGraphicFrm.Save: the current setup and definitions and a copy of the
// current record data under the name of `path`, which becomes current. The
// current recording's own files are never removed or overwritten by a copy.
// Throws RecordingFileError.
void SaveRecording(RecorderState& state, const QString& path);

} // namespace korvane::recorder
