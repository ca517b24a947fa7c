/*
 * Derives the profile editor's button states from a snapshot of its inputs, without keeping any
 * state.
 */
#include "axes/profile_buttons.h"

namespace korvane::axes {

ProfileButtonStates profileButtonStates(const ProfileButtonInputs& in)
{
    ProfileButtonStates states;
    const bool connected = in.deviceProfile != 0;
    const bool shownExists = in.lastIndex != 0;
    states.upload = connected && in.profilesInDevice != 0;
    states.download = shownExists && connected && in.profilesInWorkspace != 0 && in.profileValid;
    states.save = shownExists && in.profileValid;
    states.graph = shownExists && in.profileValid;
    states.remove = shownExists;
    // The masks are combined, so one profile on either side is enough; unlike save, this does not
    // ask whether the shown profile has points.
    states.saveMulti = (in.profilesInWorkspace | in.profilesInDevice) != 0 && in.profileValid;
    states.headerFields = in.lastIndex > 0;
    return states;
}

} // namespace korvane::axes
