/*
 * Keeps the list newest first by moving paths within a fixed array.
 */
#include "shell/windows/recent_files.h"

#include <algorithm>

namespace korvane::shell {

void RecentFiles::AddRecentFile(const QString& path)
{
    auto found = std::find(entries_.begin(), entries_.end(), path);
    if (found == entries_.end())
        found = entries_.end() - 1;
    // Adding C to A B C D gives C A B D; a new path reuses the last slot, so D is dropped.
    std::rotate(entries_.begin(), found, found + 1);
    entries_[0] = path;
}

void RecentFiles::CleanRecentFiles(const Exists& fileExists)
{
    std::array<QString, kCount> kept;
    size_t n = 0;
    for (const QString& path : entries_)
        if (!path.isEmpty() && fileExists(path))
            kept[n++] = path;
    entries_ = kept;
}

} // namespace korvane::shell
