#pragma once
// The four most recent workspaces of the File menu, entry 0 the newest; an
// empty text is no entry.

#include <QString>

#include <array>
#include <functional>

namespace korvane::shell {

class RecentFiles {
public:
    static constexpr int kCount = 4;
    using Exists = std::function<bool(const QString&)>;

    const QString& entry(int i) const { return entries_[static_cast<size_t>(i)]; }
    void setEntry(int i, const QString& path) { entries_[static_cast<size_t>(i)] = path; }

    // Moves an existing equal entry to the front, otherwise pushes the path
    // in front and drops the oldest.
    void AddRecentFile(const QString& path);
    // Drops empty entries and those whose file is gone; the rest move up.
    void CleanRecentFiles(const Exists& fileExists);

private:
    std::array<QString, kCount> entries_;
};

} // namespace korvane::shell
