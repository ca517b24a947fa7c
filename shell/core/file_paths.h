#pragma once
// Splitting paths and testing for files. The separator is the platform's "/".

#include <QString>

#include <optional>

namespace korvane::shell {

// True for a path that names an ordinary, non-hidden file (a pattern with
// wildcards: when any such file matches). Never for a folder, never for a
// path ending in the separator, never on an error.
bool FileExists(const QString& path);

// Each gives an empty text for an empty path, and when onlyIfExists is set
// and the file does not exist.
QString FileNameOfPath(const QString& path, bool onlyIfExists = false);       // after the last "/"
QString FileExtensionOfPath(const QString& path, bool onlyIfExists = false);  // after the last "."
QString FileTitleOfPath(const QString& path, bool onlyIfExists = false);      // name up to its first "."
QString DirectoryOfPath(const QString& path, bool onlyIfExists = false);      // up to and with the last "/"

// The file in the path's folder whose name matches the path's whatever its
// case (the name as it stands when several do), or nothing.
std::optional<QString> ExistingFileIgnoringCase(const QString& path);

// A file dialog's default extension: the path with "." and `extension`
// appended when its file name has no point.
QString WithDefaultExtension(const QString& path, const QString& extension);

} // namespace korvane::shell
