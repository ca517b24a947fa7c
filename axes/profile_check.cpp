#include "axes/profile_check.h"

#include <utility>

namespace korvane::axes {

namespace {

constexpr int kPositionGridColumn = 1;
constexpr int kTimeGridColumn = 5;

// The lowest position a point may have: the most negative 32-bit value is none.
constexpr std::int32_t kLowestPosition = -2147483647;

// The first point, from 1 up, whose position lies below the one before it
// (point 1 below the lowest position); 0 when none.
int firstFallingPosition(const ProfilePoints& points, int last)
{
    for (int i = 1; i <= last - 1; ++i)
        if (points[i].Position < (i == 1 ? kLowestPosition : points[i - 1].Position))
            return i;
    return 0;
}

// The first point, walked in the motion's direction, whose time lies below
// the one walked before it; 0 when none.
int firstFallingTime(const ProfilePoints& points, int last, bool backward)
{
    if (!backward) {
        for (int i = 2; i <= last - 1; ++i)
            if (points[i].Time < points[i - 1].Time)
                return i;
        return 0;
    }
    for (int i = last - 2; i >= 1; --i)
        if (points[i].Time < points[i + 1].Time)
            return i;
    return 0;
}

} // namespace

bool SetProfileDirectionFlag(ProfilePoints& points)
{
    const int last = lastIndex(points);
    const bool backward = last >= 2 && points[last - 1].Time <= points[1].Time;
    points[0].Velocity = ksWithDirection(points[0].Velocity, backward);
    return backward;
}

ProfileCheckResult CheckProfile(ProfilePoints& points)
{
    ProfileCheckResult result;
    const int last = lastIndex(points);
    if (last <= 1)
        return result;
    result.checked = true;

    if (points[1].Position > points[last - 1].Position) {
        for (int i = 1, j = last - 1; i < j; ++i, --j)
            std::swap(points[i], points[j]);
        result.reordered = true;
    }
    result.backward = SetProfileDirectionFlag(points);

    int positionError = firstFallingPosition(points, last);
    const int timeError = firstFallingTime(points, last, result.backward);

    const std::int32_t endPosition = points[0].Position;
    if (!result.backward) {
        if (last > 2) {
            if (endPosition < points[last - 2].Position)
                positionError = last - 2;
        } else {
            positionError = 0;
        }
    } else if (last > 3) {
        if (endPosition > points[2].Position)
            positionError = 2;
    } else {
        positionError = 2;
    }

    if (positionError == 0 && timeError == 0) {
        result.valid = true;
        return result;
    }
    const int errorPoint = positionError != 0 ? positionError : timeError;
    result.markColumn = positionError != 0 ? kPositionGridColumn : kTimeGridColumn;
    result.markRow = pointOfRow(errorPoint, last, result.backward);
    return result;
}

} // namespace korvane::axes
