/*
 * Keeps the Ks sign handling and the point count in one place, treating the header element as no
 * point.
 */
#include "axes/profile_points.h"

#include <algorithm>
#include <limits>

namespace korvane::axes {

int pointCount(const ProfilePoints& points)
{
    return std::max(0, points.count() - 1);
}

std::int16_t ksMagnitude(std::int16_t ks)
{
    if (ks >= 0)
        return ks;
    if (ks == std::numeric_limits<std::int16_t>::min())
        return std::numeric_limits<std::int16_t>::max();
    return static_cast<std::int16_t>(-ks);
}

std::int16_t ksWithDirection(std::int16_t ks, bool backward)
{
    if (!backward)
        return ksMagnitude(ks);
    // 500 becomes -500, while a negative Ks is backward already and stays.
    return ks <= 0 ? ks : static_cast<std::int16_t>(-ks);
}

} // namespace korvane::axes
