#pragma once
// Motion profiles as point files: consecutive 12-byte records, the header
// first, then the points; the spare is not written. Points are numbered with
// 16 bits, so a file holds at most the header and kMaxProfilePoints points.

#include <QString>

#include "axes/profile_points.h"

namespace korvane::axes {

inline constexpr int kMaxProfilePoints = 32767;

// Reads the whole records of the file into points (element m, the new
// spare, keeps what it held); bytes after the last whole record are left out
// and counted in `leftOut`. False, with points untouched, when the file does
// not exist or cannot be read; a file that exists but is refused (unreadable,
// or larger than a profile can be) also sets `refused` to a message naming
// the file.
bool LoadProfileFile(const QString& path, ProfilePoints& points, QString* refused = nullptr,
                     qint64* leftOut = nullptr);

// Writes into a temporary file beside the target and renames it over the
// target only when every record was written, so a failed save leaves an
// existing file as it was. False, with `failure` naming the file and the
// cause, when the file could not be written.
bool SaveProfileFile(const QString& path, const ProfilePoints& points, QString* failure = nullptr);

} // namespace korvane::axes
