#pragma once
// Makes the main window create the tuning window of this folder, one per
// axis, in place of its stand-in. Called once at program start.

namespace korvane::startup_tuning {

void installTuningWindows();

} // namespace korvane::startup_tuning
