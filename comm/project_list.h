#pragma once
// The project list window's model: the application files that a project file
// names, whether each lies in the project's folder, and which can be chosen.

#include <QString>
#include <QStringList>

#include <vector>

namespace korvane::comm {

struct ProjectFileEntry {
    QString name;
    int fileNumber = 0;   // the key, the subindex of 0x1F50
    bool usable = false;  // a plain name whose file exists
    QString text;         // what the list shows
};

class ProjectList {
public:
    // Re-reads the project file: ProjectDir (with its trailing "/", empty when
    // the file does not exist) and one entry per name, in key order.
    void ActualizeData(const QString& projectPath);

    QString ProjectDir;
    std::vector<ProjectFileEntry> entries;
    int ProjectFileNum() const { return static_cast<int>(entries.size()); }
};

} // namespace korvane::comm
