#include "axes/profile_point_file.h"

#include <algorithm>
#include <cstring>

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include "shell/core/file_paths.h"

namespace korvane::axes {

bool LoadProfileFile(const QString& path, ProfilePoints& points, QString* refused, qint64* leftOut)
{
    constexpr qint64 recordSize = sizeof(ProfilePoint);
    constexpr qint64 maxSize = (kMaxProfilePoints + 1) * recordSize;
    auto refuse = [&](const QString& why) {
        if (refused)
            *refused = QStringLiteral("The profile file %1 %2").arg(path, why);
        return false;
    };
    if (!shell::FileExists(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("cannot be read: ") + file.errorString());
    // A part of a record at the end (a cut-off copy) is no point and is left out.
    if (file.size() - file.size() % recordSize > maxSize)
        return refuse(QStringLiteral("is larger than a profile can be (%1 bytes: the header and %2 points)")
                          .arg(maxSize)
                          .arg(kMaxProfilePoints));
    // The whole file first, no more than the limit even when it grew since
    // the check: a read error leaves the points as they were.
    const QByteArray bytes = file.read(maxSize + recordSize - 1);
    if (file.error() != QFileDevice::NoError)
        return refuse(QStringLiteral("cannot be read: ") + file.errorString());
    const int records = static_cast<int>(std::min<qint64>(bytes.size(), maxSize) / recordSize);
    if (leftOut)
        *leftOut = bytes.size() - records * recordSize;
    points.resize(records);
    for (int k = 0; k < records; ++k)
        std::memcpy(&points[k], bytes.constData() + k * recordSize, recordSize);
    return true;
}

bool SaveProfileFile(const QString& path, const ProfilePoints& points, QString* failure)
{
    QSaveFile file(path);
    auto fail = [&](const QString& why) {
        if (failure)
            *failure = QStringLiteral("The profile file %1 could not be written: %2").arg(path, why);
        return false;
    };
    QByteArray records;
    for (int k = 0; k < lastIndex(points); ++k)
        records.append(reinterpret_cast<const char*>(&points[k]), sizeof(ProfilePoint));
    // Unbuffered, so that a short write is seen here and not lost in a flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    if (file.write(records) != records.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace korvane::axes
