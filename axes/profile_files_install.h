#pragma once
// Hands the shell's workspace file the profile point files: it reads each
// workspace profile from its point file and asks which profiles hold points.

#include "shell/core/model_data.h"

namespace korvane::axes {

// The profiles are `model`'s.
void installProfileFiles(const shell::ModelData& model);

} // namespace korvane::axes
