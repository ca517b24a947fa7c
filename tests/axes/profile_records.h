#pragma once
// The bytes a point file or a profile transfer carries for a profile: its
// records up to the last point, without the spare.

#include "axes/profile_points.h"

#include <QByteArray>

namespace korvane::test {

inline QByteArray recordsOf(const axes::ProfilePoints& points)
{
    QByteArray bytes;
    for (int k = 0; k < axes::lastIndex(points); ++k)
        bytes.append(reinterpret_cast<const char*>(&points[k]), sizeof(axes::ProfilePoint));
    return bytes;
}

} // namespace korvane::test
