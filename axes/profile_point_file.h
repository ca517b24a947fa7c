#pragma once
// Writing a motion profile as a point file: consecutive 12-byte records, the
// header first, then the points; the spare is not written. Reading is the
// shell's LoadProfileFile, which the workspace reader shares.

#include <QString>

#include "axes/profile_points.h"

namespace korvane::axes {

// Writes into a temporary file beside the target and renames it over the
// target only when every record was written, so a failed save leaves an
// existing file as it was. False, with `failure` naming the file and the
// cause, when the file could not be written.
bool SaveProfileFile(const QString& path, const ProfilePoints& points, QString* failure = nullptr);

// "AX" axis "_PROF.I_" profile, both counted from 1.
QString profileFileName(int axis, int profile);

} // namespace korvane::axes
