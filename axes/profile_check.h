#pragma once
// The plausibility check of a motion profile: positions must not fall along
// the array, times must not fall along the motion's direction, and the end
// position must lie beyond the motion. Works on the point array alone; what
// the editor paints comes back as a grid cell.

#include "axes/profile_points.h"

namespace korvane::axes {

// The direction from the point times, written into the sign of Ks: backward
// (true) when the last point's time is not above the first's, so one point
// alone runs backward. A profile without points is forward.
bool SetProfileDirectionFlag(ProfilePoints& points);

struct ProfileCheckResult {
    // False for a profile without points: nothing was looked at, so the
    // editor keeps its marks and button states.
    bool checked = false;
    bool valid = false;
    bool backward = false;
    // Points 1 to n - 1 were reversed because the first lay above the last.
    bool reordered = false;
    // Grid cell of the first error (row 1 to n - 1 under the editor's row
    // mapping, column 1 position or 5 time); row 0 when there is none to paint.
    int markRow = 0;
    int markColumn = 0;
};

// Orders the points by rising position (reversing them when the first lies
// above the last), sets the direction flag, then checks.
ProfileCheckResult CheckProfile(ProfilePoints& points);

} // namespace korvane::axes
