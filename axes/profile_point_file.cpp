#include "axes/profile_point_file.h"

#include <QByteArray>
#include <QSaveFile>

namespace korvane::axes {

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

QString profileFileName(int axis, int profile)
{
    return QStringLiteral("AX%1_PROF.I_%2").arg(axis + 1).arg(profile + 1);
}

} // namespace korvane::axes
