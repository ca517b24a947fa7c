#pragma once
// A motion profile's point array as the workspace keeps it: element 0 is the
// header (end position, Ks with the direction as its sign, torque scale),
// elements 1 to n - 1 the points, element n a spare that nothing reads.

#include <cstdint>

#include "shell/core/growable_list.h"
#include "shell/core/workspace_data.h"

namespace korvane::axes {

using ProfilePoint = shell::ProfilePoint;
using ProfilePoints = shell::GrowableList<shell::ProfilePoint>;

// The highest index n of the array.
inline int lastIndex(const ProfilePoints& points) { return points.count(); }
// n - 1 points, 0 for a header alone.
int pointCount(const ProfilePoints& points);
// The profile counts as held when it has at least one point (n >= 2).
inline bool holdsPoints(const ProfilePoints& points) { return points.count() >= 2; }

// |Ks| in 16 bits: -32768 has no positive counterpart and gives 32767.
std::int16_t ksMagnitude(std::int16_t ks);
// Ks with the direction as its sign (negative = backward); a backward Ks of
// -32768 stays as it is.
std::int16_t ksWithDirection(std::int16_t ks, bool backward);

// The point behind grid row r (1 to n - 1): point r, or point n - r while the
// grid lists the points backward.
inline int pointOfRow(int row, int last, bool backward) { return backward ? last - row : row; }

} // namespace korvane::axes
