#pragma once
// The profiles that the transfer and save windows list, one line each, in
// the order axis 0 up, within an axis profile 0 to 3.

#include <cstdint>
#include <vector>

#include <QString>

#include "shell/core/model_data.h"
#include "shell/core/shared_state.h"

namespace korvane::axes {

// The profile's bit in a profile mask.
inline std::int32_t profileBit(int axis, int profile) { return 1 << (4 * axis + profile); }

struct ProfileLine {
    enum class Mark { None, Ok, Error };
    int axis = 0;
    int profile = 0;
    QString name;        // the profile's description
    bool selected = true;
    Mark mark = Mark::None;
    // "AX1_PROF.I_1  name", then "  OK" or "  ERROR" once moved.
    QString text() const;
};

// The workspace profiles that hold points, axes below the workspace's axes
// number, names from the workspace.
std::vector<ProfileLine> workspaceProfileLines(const shell::ModelData& model);
// The profiles ProfilesInDevice names, axes below the device's axes number,
// names from the device image.
std::vector<ProfileLine> deviceProfileLines(const shell::ModelData& model, const shell::SharedState& shared);

} // namespace korvane::axes
