#pragma once
// Which motion profiles a side holds, as a mask with bit 4 * axis + profile
// for axes 0 to 2 and profiles 0 to 3.

#include "shell/core/model_data.h"

#include <cstdint>

namespace korvane::axes {

// The profiles of `model`'s workspace that hold points.
std::int32_t GetProfilesInWorkspace(const shell::ModelData& model);

} // namespace korvane::axes
