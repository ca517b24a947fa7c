#pragma once
// Puts the recorder window in place of the shell's stand-in. The window
// reads the recorder's state and the shared Online flag it is handed here.

#include "recorder/recorder_state.h"
#include "shell/core/shared_state.h"

namespace korvane::recorder {

void installRecorderWindow(RecorderState& state, const shell::SharedState& shared);

} // namespace korvane::recorder
