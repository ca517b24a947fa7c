#pragma once
// Brings the device communication's windows into the program: the main window
// opens the dialogs of this folder in place of its stand-ins, and the clock
// check opens the clock dialog; comm's plain parts serve `state`. Called once
// at program start.

#include "comm/comm_state.h"

namespace korvane::comm {

void installComm(CommState& state, shell::ModelData& model, shell::SharedState& shared);

} // namespace korvane::comm
