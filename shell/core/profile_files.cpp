/*
 * Reads a profile's points from a binary file into memory, and reports as a bit mask which
 * workspace profiles hold points. The loader checks the file completely before it changes the
 * caller's list, so a refusal leaves the old points in place.
 */
#include "shell/core/profile_files.h"

#include <cstring>

#include <QFile>

#include "shell/core/file_paths.h"
#include "shell/core/program_state.h"

namespace korvane::shell {

bool LoadProfileFile(const QString& path, GrowableList<ProfilePoint>& points, QString* refused)
{
    constexpr qint64 recordSize = sizeof(ProfilePoint);
    // One record more than the point limit, for the header: 32768 * 12 = 393216 bytes.
    constexpr qint64 maxSize = (kMaxProfilePoints + 1) * recordSize;
    auto refuse = [&](const QString& why) {
        if (refused)
            *refused = QStringLiteral("The profile file %1 %2").arg(path, why);
        return false;
    };
    // A missing file is no error to report: the result is false and `refused` stays as it was.
    if (!FileExists(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("cannot be read: ") + file.errorString());
    if (file.size() > maxSize)
        return refuse(QStringLiteral("is larger than a profile can be (%1 bytes: the header and %2 points)")
                          .arg(maxSize)
                          .arg(kMaxProfilePoints));
    if (file.size() % recordSize != 0)
        return refuse(QStringLiteral("is not a whole number of %1-byte points").arg(recordSize));
    // Read no more than the limit even when the file grew since the check.
    const QByteArray bytes = file.read(maxSize);
    if (file.error() != QFileDevice::NoError)
        return refuse(QStringLiteral("cannot be read: ") + file.errorString());
    // Checked again on the bytes read, whose count can differ from the size tested above.
    if (bytes.size() % recordSize != 0)
        return refuse(QStringLiteral("is not a whole number of %1-byte points").arg(recordSize));
    const int records = static_cast<int>(bytes.size() / recordSize);
    points.resize(records);
    for (int k = 0; k < records; ++k)
        std::memcpy(&points[k], bytes.constData() + k * recordSize, recordSize);
    return true;
}

std::int32_t GetProfilesInWorkspace()
{
    std::int32_t mask = 0;
    // Axis 2, profile 3 sets bit 11, so the mask lies in 0..0xFFF.
    for (int axis = 0; axis < 3; ++axis)
        for (int profile = 0; profile < 4; ++profile)
            if (model().WorkspaceAxes[axis].Profile[profile].Points.count() >= 2)
                mask |= 1 << (4 * axis + profile);
    return mask;
}

} // namespace korvane::shell
