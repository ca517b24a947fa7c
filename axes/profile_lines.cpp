/*
 * Lists the profiles of the workspace or the device, one line for each that its bit mask reports.
 * Both public functions share linesOf and differ only in where mask, axis count and names come
 * from.
 */
#include "axes/profile_lines.h"

#include <algorithm>

#include "axes/profile_masks.h"
#include "shell/core/workspace_file.h"

namespace korvane::axes {

namespace {

constexpr int kProfileAxes = 3;
constexpr int kProfilesPerAxis = 4;

std::vector<ProfileLine> linesOf(std::int32_t mask, int axesNum, const std::array<shell::AxisData, 4>& axes)
{
    std::vector<ProfileLine> lines;
    // The smaller limit wins: with four axes only 0 to 2 are listed, and with none the list is
    // empty.
    for (int a = 0; a < std::min(axesNum, kProfileAxes); ++a)
        for (int p = 0; p < kProfilesPerAxis; ++p)
            if (mask & profileBit(a, p))
                lines.push_back({a, p, axes[a].Profile[p].Name});
    return lines;
}

} // namespace

QString ProfileLine::text() const
{
    QString line = shell::profileFileName(axis, profile) + QStringLiteral("  ") + name;
    if (mark == Mark::Ok)
        line += QStringLiteral("  OK");
    else if (mark == Mark::Error)
        line += QStringLiteral("  ERROR");
    return line;
}

std::vector<ProfileLine> workspaceProfileLines(const shell::ModelData& m)
{
    return linesOf(GetProfilesInWorkspace(m), m.WorkspaceModul.AxesNum, m.WorkspaceAxes);
}

std::vector<ProfileLine> deviceProfileLines(const shell::ModelData& m, const shell::SharedState& shared)
{
    // This mask is read as it stands in the shared state, while the workspace's is worked out from
    // the model on each call.
    return linesOf(shared.ProfilesInDevice, m.DeviceModul.AxesNum, m.DeviceAxes);
}

} // namespace korvane::axes
