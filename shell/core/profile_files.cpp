#include "shell/core/profile_files.h"

#include <cstring>

#include <QFile>

#include "shell/core/file_paths.h"
#include "shell/core/program_state.h"

namespace korvane::shell {

bool LoadProfileFile(const QString& path, GrowableList<ProfilePoint>& points)
{
    constexpr qint64 recordSize = sizeof(ProfilePoint);
    if (!FileExists(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    const int records = static_cast<int>(bytes.size() / recordSize);
    points.resize(records);
    for (int k = 0; k < records; ++k)
        std::memcpy(&points[k], bytes.constData() + k * recordSize, recordSize);
    return true;
}

std::int32_t GetProfilesInWorkspace()
{
    std::int32_t mask = 0;
    for (int axis = 0; axis < 3; ++axis)
        for (int profile = 0; profile < 4; ++profile)
            if (model().WorkspaceAxes[axis].Profile[profile].Points.count() >= 2)
                mask |= 1 << (4 * axis + profile);
    return mask;
}

} // namespace korvane::shell
