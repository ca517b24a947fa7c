#include "axes/profile_transfer.h"

#include <algorithm>

#include <QFile>
#include <QTemporaryDir>

#include "axes/profile_masks.h"
#include "axes/profile_point_file.h"
#include "comm/application_transfer.h"
#include "shell/core/program_state.h"
#include "shell/core/workspace_file.h"

namespace korvane::axes {

namespace {

constexpr int kProfileAxes = 3;
constexpr int kProfilesPerAxis = 4;

std::int32_t profileSubKey(int axis, int profile, int sub)
{
    return axis * 0x1000 + 0x201200 + profile * 0x10 + sub;
}

} // namespace

std::int32_t profileObjectKey(int axis, int profile) { return profileSubKey(axis, profile, 0x0F); }
std::int32_t profileNameKey(int axis, int profile) { return profileSubKey(axis, profile, 0x01); }
std::int32_t profilePresenceKey(int axis, int profile) { return profileSubKey(axis, profile, 0x02); }

QString ProfileTransferLine::text() const
{
    QString line = shell::profileFileName(axis, profile) + QStringLiteral("  ") + name;
    if (mark == Mark::Ok)
        line += QStringLiteral("  OK");
    else if (mark == Mark::Error)
        line += QStringLiteral("  ERROR");
    return line;
}

void ProfileTransfer::list()
{
    const shell::ModelData& m = shell::model();
    const std::int32_t mask = download_ ? GetProfilesInWorkspace() : shell::shared().ProfilesInDevice;
    const int axes = std::min<int>(download_ ? m.WorkspaceModul.AxesNum : m.DeviceModul.AxesNum, kProfileAxes);
    const auto& names = download_ ? m.WorkspaceAxes : m.DeviceAxes;
    lines.clear();
    for (int a = 0; a < axes; ++a)
        for (int p = 0; p < kProfilesPerAxis; ++p)
            if (mask & profileBit(a, p))
                lines.push_back({a, p, names[a].Profile[p].Name});
}

void ProfileTransfer::setMark(int k, ProfileTransferLine::Mark mark)
{
    lines[static_cast<std::size_t>(k)].mark = mark;
    if (lineChanged)
        lineChanged(k);
}

bool ProfileTransfer::run()
{
    shell::SharedState& s = shell::shared();
    s.TransferStop = false;
    for (int k = 0; k < static_cast<int>(lines.size()); ++k)
        if (lines[static_cast<std::size_t>(k)].mark != ProfileTransferLine::Mark::None)
            setMark(k, ProfileTransferLine::Mark::None);
    if (!download_)
        s.WorkspaceChanged = true;

    const QTemporaryDir folder;
    bool failed = false;
    for (int k = 0; k < static_cast<int>(lines.size()); ++k) {
        if (s.TransferStop) {
            failed = true;
            break;
        }
        const ProfileTransferLine& line = lines[static_cast<std::size_t>(k)];
        if (!line.selected)
            continue;
        if (currentFile)
            currentFile(line.text());
        const QString tempFile = folder.filePath(shell::profileFileName(line.axis, line.profile));
        const bool ok = folder.isValid() && moveOne(line, tempFile);
        QFile::remove(tempFile);
        setMark(k, ok ? ProfileTransferLine::Mark::Ok : ProfileTransferLine::Mark::Error);
        failed = failed || !ok;
    }
    if (currentFile)
        currentFile(QString());
    return !failed;
}

bool ProfileTransfer::moveOne(const ProfileTransferLine& line, const QString& tempFile)
{
    ProfilePoints& points = shell::model().WorkspaceAxes[line.axis].Profile[line.profile].Points;
    const std::int32_t key = profileObjectKey(line.axis, line.profile);
    if (download_) {
        if (!SaveProfileFile(tempFile, points))
            return false;
        if (comm::WriteSDOfilesafety_(key, tempFile, kProfileTransferTimeout, progress) != 0)
            return false;
        shell::shared().ProfilesInDevice |= profileBit(line.axis, line.profile);
        return true;
    }
    if (comm::ReadSDOfileSafety_(key, tempFile, kProfileTransferTimeout, progress) != 0)
        return false;
    return LoadProfileFile(tempFile, points);
}

} // namespace korvane::axes
