/*
 * Moves each selected profile through its own temporary file, the workspace side being read or
 * replaced by the point file functions and the device side by the SDO transfer. The list has to be
 * filled before run, which walks it in order and reports through the callbacks. TransferStop is
 * shared state: run clears it at the start and looks at it before each profile.
 */
#include "axes/profile_transfer.h"

#include <QFile>
#include <QTemporaryDir>

#include "axes/profile_point_file.h"
#include "comm/application_transfer.h"
#include "shell/core/workspace_file.h"

namespace korvane::axes {

std::int32_t profileObjectKey(int axis, int profile)
{
    // Axis 1, profile 2 gives 0x20222F: object 0x2022, subindex 0x2F.
    return axis * 0x1000 + 0x20120F + profile * 0x10;
}

void ProfileTransfer::list()
{
    lines = download_ ? workspaceProfileLines(model_) : deviceProfileLines(model_, shared_);
}

void ProfileTransfer::setMark(int k, ProfileLine::Mark mark)
{
    lines[static_cast<std::size_t>(k)].mark = mark;
    if (lineChanged)
        lineChanged(k);
}

bool ProfileTransfer::run()
{
    shell::SharedState& s = shared_;
    s.TransferStop = false;
    for (int k = 0; k < static_cast<int>(lines.size()); ++k)
        if (lines[static_cast<std::size_t>(k)].mark != ProfileLine::Mark::None)
            setMark(k, ProfileLine::Mark::None);
    if (!download_)
        s.WorkspaceChanged = true;

    const QTemporaryDir folder;
    bool failed = false;
    for (int k = 0; k < static_cast<int>(lines.size()); ++k) {
        if (s.TransferStop) {
            failed = true;
            break;
        }
        // Refers into lines, so a callback must not refill the list during a run.
        const ProfileLine& line = lines[static_cast<std::size_t>(k)];
        if (!line.selected)
            continue;
        if (currentFile)
            currentFile(line.text());
        const QString tempFile = folder.filePath(shell::profileFileName(line.axis, line.profile));
        // Without a usable temporary folder each selected line is marked as an error and no
        // transfer is tried.
        const bool ok = folder.isValid() && moveOne(line, tempFile);
        QFile::remove(tempFile);
        setMark(k, ok ? ProfileLine::Mark::Ok : ProfileLine::Mark::Error);
        failed = failed || !ok;
    }
    if (currentFile)
        currentFile(QString());
    return !failed;
}

bool ProfileTransfer::moveOne(const ProfileLine& line, const QString& tempFile)
{
    ProfilePoints& points = model_.WorkspaceAxes[line.axis].Profile[line.profile].Points;
    const std::int32_t key = profileObjectKey(line.axis, line.profile);
    if (download_) {
        if (!SaveProfileFile(tempFile, points))
            return false;
        if (comm::WriteSDOfilesafety_(key, tempFile, kProfileTransferTimeout, progress) != 0)
            return false;
        shared_.ProfilesInDevice |= profileBit(line.axis, line.profile);
        return true;
    }
    if (comm::ReadSDOfileSafety_(key, tempFile, kProfileTransferTimeout, progress) != 0)
        return false;
    // Reached only after a complete read, so a broken transfer never touches the workspace points.
    return LoadProfileFile(tempFile, points);
}

} // namespace korvane::axes
