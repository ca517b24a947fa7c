#pragma once
// Puts the message recorder in place of the shell's stand-in: the capture
// runs from the main loop, recordings load at start and with workspaces, a
// run still open when the program ends is closed with its summary, and the
// definition editor is the main window's "Record message definition".

#include "recorder/recorder_state.h"

namespace korvane::recorder {

// Once, at start, with the state the recorder keeps for the program's run;
// its keys go into the settings and the workspace file from then on.
void installRecorder(RecorderState& state);

} // namespace korvane::recorder
