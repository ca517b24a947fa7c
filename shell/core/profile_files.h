#pragma once
// The workspace's motion profiles as point files beside the workspace.

#include <cstdint>

#include <QString>

#include "shell/core/workspace_data.h"

namespace korvane::shell {

// Profile point files: consecutive 12-byte records. False, with the list
// untouched, when the file does not exist or cannot be read.
bool LoadProfileFile(const QString& path, GrowableList<ProfilePoint>& points);
// Bit 4 * axis + profile for each profile 0..3 of workspace axes 0..2 that
// holds points (count of at least 2).
std::int32_t GetProfilesInWorkspace();

} // namespace korvane::shell
