#pragma once
// Brings the device communication's windows into the program: the main window
// opens the dialogs of this folder in place of its stand-ins, and the clock
// check opens the clock dialog. Called once at program start.

namespace korvane::comm {

void installComm();

} // namespace korvane::comm
