/*
 * Builds the paths of the data and working folders and clears the place for a file's working copy
 * before and after use.
 */
#include "databases/data_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace korvane::databases {

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/korvane");
}

QString workingFolder(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/tmp");
}

QString prepareWorkingCopy(const QString& folder, const QString& fileName)
{
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + fileName;
    // With the old copy gone, a failed write cannot leave stale contents that pass for the new
    // file.
    QFile::remove(path);
    return path;
}

void removeWorkingCopy(const QString& path)
{
    QFile::remove(path);
    QDir().rmdir(QFileInfo(path).absolutePath());   // only an empty folder goes
}

} // namespace korvane::databases
