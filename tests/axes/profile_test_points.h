#pragma once
// Point arrays for the profile tests: a header, the points, then the spare.

#include <cstdint>
#include <initializer_list>

#include "axes/profile_points.h"

namespace korvane::axes::test {

struct PositionTime {
    std::int32_t position;
    std::int16_t time;
};

inline ProfilePoints profileOf(std::int32_t endPosition, std::int16_t ks,
                               std::initializer_list<PositionTime> points, ProfilePoint spare = {})
{
    ProfilePoints array;
    array.renew(static_cast<int>(points.size()) + 1);
    array[0].Position = endPosition;
    array[0].Velocity = ks;
    int i = 1;
    for (const PositionTime& p : points) {
        array[i].Position = p.position;
        array[i].Time = p.time;
        ++i;
    }
    array[i] = spare;
    return array;
}

} // namespace korvane::axes::test
