/*
 * Snapshots the masks and lines in fill, which must run before save has anything to write; save
 * then reads the points from the live workspace.
 */
#include "axes/profile_save_list.h"

#include <QDir>

#include "axes/profile_masks.h"
#include "axes/profile_point_file.h"
#include "shell/core/workspace_file.h"

namespace korvane::axes {

void ProfileSaveList::fill()
{
    ProfilesInDevice = shared_.ProfilesInDevice;
    ProfilesInMem = GetProfilesInWorkspace(model_);
    lines = workspaceProfileLines(model_);
}

bool ProfileSaveList::uploadOffered() const
{
    // The type is read live but the mask is the copy, so a later mask change counts only after
    // another fill.
    return shared_.DeviceProfile != 0 && ProfilesInDevice != 0;
}

QStringList ProfileSaveList::save(const QString& folder, bool all) const
{
    QStringList failures;
    const QDir dir(folder);
    for (const ProfileLine& line : lines) {
        if (!all && !line.selected)
            continue;
        const ProfilePoints& points = model_.WorkspaceAxes[line.axis].Profile[line.profile].Points;
        QString failure;
        if (!SaveProfileFile(dir.filePath(shell::profileFileName(line.axis, line.profile)), points, &failure))
            failures << failure;
    }
    return failures;
}

} // namespace korvane::axes
