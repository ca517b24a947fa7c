#pragma once
// The program's one instance of the workspace record and of the shared flags
// and settings, touched only from the program's one thread. Only the shell and
// the composition root reach them here; a subsystem is handed what it uses.
//
// Tests put everything back with resetProgramState().

#include "shell/core/model_data.h"
#include "shell/core/shared_state.h"

namespace korvane::shell {

ModelData& model();
SharedState& shared();

// Back to the state of a process that has just started, with no file
// sections installed (tests).
void resetProgramState();

} // namespace korvane::shell
