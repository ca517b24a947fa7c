/*
 * Tests for files and cuts paths into their parts as plain text. The four splitting functions
 * share one early exit, which consults FileExists only on request, so by default they never touch
 * the disk. The case-blind search and the default extension stand apart from that exit.
 */
#include "shell/core/file_paths.h"

#include <QDir>
#include <QFileInfo>

namespace korvane::shell {

namespace {
constexpr QChar separator = u'/';

bool isListedFile(const QFileInfo& info)
{
    return info.isFile() && !info.isHidden();
}

// A pattern passes the existence test when some file matches it, so its parts are then cut from
// the pattern itself.
bool skip(const QString& path, bool onlyIfExists)
{
    return path.isEmpty() || (onlyIfExists && !FileExists(path));
}
} // namespace

bool FileExists(const QString& path)
{
    if (path.isEmpty() || path.endsWith(separator))
        return false;
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!name.contains(u'*') && !name.contains(u'?'))
        return isListedFile(info);
    // Wildcards are matched in the last part of the path only; the folder is taken literally.
    const QDir dir = info.dir();
    const auto matches = dir.entryInfoList({name}, QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& match : matches)
        if (isListedFile(match))
            return true;
    return false;
}

QString FileNameOfPath(const QString& path, bool onlyIfExists)
{
    if (skip(path, onlyIfExists))
        return {};
    return path.mid(path.lastIndexOf(separator) + 1);
}

QString FileExtensionOfPath(const QString& path, bool onlyIfExists)
{
    if (skip(path, onlyIfExists))
        return {};
    const qsizetype point = path.lastIndexOf(u'.');
    return point < 0 ? QString() : path.mid(point + 1);
}

QString FileTitleOfPath(const QString& path, bool onlyIfExists)
{
    if (skip(path, onlyIfExists))
        return {};
    const QString name = FileNameOfPath(path);
    const qsizetype point = name.indexOf(u'.');
    return point < 0 ? name : name.left(point);
}

QString DirectoryOfPath(const QString& path, bool onlyIfExists)
{
    if (skip(path, onlyIfExists))
        return {};
    const qsizetype last = path.lastIndexOf(separator);
    // The separator stays, so folder text plus file name gives the path again.
    return last < 0 ? QString() : path.left(last + 1);
}

std::optional<QString> ExistingFileIgnoringCase(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || path.endsWith(separator))
        return std::nullopt;
    // The exact spelling wins before the folder is listed, which matters when names differ by case
    // only.
    if (info.isFile())
        return path;
    const QString name = info.fileName();
    // Hidden files are listed too, unlike in FileExists, which refuses them.
    for (const QFileInfo& entry : info.dir().entryInfoList(QDir::Files | QDir::Hidden))
        if (entry.fileName().compare(name, Qt::CaseInsensitive) == 0)
            return entry.filePath();
    return std::nullopt;
}

QString WithDefaultExtension(const QString& path, const QString& extension)
{
    // Only the file name counts: "/a.b/c" with "txt" becomes "/a.b/c.txt", while "/a/c." already
    // has its point and stays.
    if (FileNameOfPath(path).contains(u'.'))
        return path;
    return path + u'.' + extension;
}

} // namespace korvane::shell
