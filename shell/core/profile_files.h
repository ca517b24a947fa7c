#pragma once
// The workspace's motion profiles as point files beside the workspace.

#include <cstdint>

#include <QString>

#include "shell/core/workspace_data.h"

namespace korvane::shell {

// Profile point files: consecutive 12-byte records, the header and at most
// kMaxProfilePoints points (points are numbered with 16 bits). False, with the
// list untouched, when the file does not exist or cannot be read; a file that
// exists but is refused (unreadable, larger than a profile can be, or not a
// whole number of records) also sets `refused` to a message naming the file.
inline constexpr int kMaxProfilePoints = 32767;
bool LoadProfileFile(const QString& path, GrowableList<ProfilePoint>& points, QString* refused = nullptr);
// Bit 4 * axis + profile for each profile 0..3 of workspace axes 0..2 that
// holds points (count of at least 2).
std::int32_t GetProfilesInWorkspace();

} // namespace korvane::shell
