/*
 * Walks the profiles through the same holdsPoints test that the rest of the code uses, so a header
 * alone sets no bit.
 */
#include "axes/profile_masks.h"

#include "axes/profile_points.h"

namespace korvane::axes {

std::int32_t GetProfilesInWorkspace(const shell::ModelData& model)
{
    std::int32_t mask = 0;
    for (int axis = 0; axis < 3; ++axis)
        for (int profile = 0; profile < 4; ++profile)
            if (holdsPoints(model.WorkspaceAxes[axis].Profile[profile].Points))
                mask |= 1 << (4 * axis + profile);
    return mask;
}

} // namespace korvane::axes
