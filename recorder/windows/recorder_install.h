#pragma once
// Puts the message recorder in place of the shell's stand-in: the capture
// runs from the main loop, recordings load at start and with workspaces, and
// a run still open when the program ends is closed with its summary.

namespace korvane::recorder {

// Once, at start.
void installRecorder();

} // namespace korvane::recorder
