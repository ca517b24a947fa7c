#pragma once
// Which profile commands and header fields the editor offers, from the last
// check of the profile shown, its size and what the workspace and the
// connected device hold. Load is always offered.

#include <cstdint>

namespace korvane::axes {

struct ProfileButtonInputs {
    std::int32_t deviceProfile = 0;        // non-zero while a module of a known type is connected
    std::int32_t profilesInDevice = 0;     // profile masks, bit 4 * axis + profile
    std::int32_t profilesInWorkspace = 0;
    bool profileValid = false;             // the last check of the profile shown passed
    int lastIndex = 0;                     // n of the profile shown
};

struct ProfileButtonStates {
    bool upload = false;
    bool download = false;
    bool save = false;
    bool graph = false;
    bool remove = false;
    bool saveMulti = false;
    bool headerFields = false;
};

ProfileButtonStates profileButtonStates(const ProfileButtonInputs& in);

} // namespace korvane::axes
