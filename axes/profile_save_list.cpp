#include "axes/profile_save_list.h"

#include <QDir>

#include "axes/profile_masks.h"
#include "axes/profile_point_file.h"
#include "shell/core/program_state.h"
#include "shell/core/workspace_file.h"

namespace korvane::axes {

void ProfileSaveList::fill()
{
    ProfilesInDevice = shell::shared().ProfilesInDevice;
    ProfilesInMem = GetProfilesInWorkspace();
    lines = workspaceProfileLines();
}

bool ProfileSaveList::uploadOffered() const
{
    return shell::shared().DeviceProfile != 0 && ProfilesInDevice != 0;
}

QStringList ProfileSaveList::save(const QString& folder, bool all) const
{
    QStringList failures;
    const QDir dir(folder);
    for (const ProfileLine& line : lines) {
        if (!all && !line.selected)
            continue;
        const ProfilePoints& points = shell::model().WorkspaceAxes[line.axis].Profile[line.profile].Points;
        QString failure;
        if (!SaveProfileFile(dir.filePath(shell::profileFileName(line.axis, line.profile)), points, &failure))
            failures << failure;
    }
    return failures;
}

} // namespace korvane::axes
