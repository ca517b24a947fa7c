#pragma once
// The program's workspace record and shared flags for the benches, which set
// the program up as its composition root does and hand both to what they run.

#include "shell/core/program_state.h"
