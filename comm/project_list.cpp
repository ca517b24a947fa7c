/*
 * Rebuilds the list of application files that a project file names, marking each as usable, absent
 * or invalid.
 */
#include "comm/project_list.h"

#include "comm/application_transfer.h"
#include "shell/core/file_paths.h"

namespace korvane::comm {

void ProjectList::ActualizeData(const QString& projectPath)
{
    ProjectDir.clear();
    entries.clear();
    if (projectPath.isEmpty() || !shell::FileExists(projectPath))
        return;
    ProjectDir = shell::DirectoryOfPath(projectPath);
    const QStringList names = ReadProjectFileNames(projectPath, MaxProjectFiles);
    for (int i = 0; i < names.size(); ++i) {
        // The number is the position among the names read, so an unusable name still takes one.
        ProjectFileEntry e{names[i], i + 1, false, {}};
        // A name that is not plain is never joined to the folder path.
        if (!IsPlainFileName(e.name)) {
            e.text = ProjectListEntry(e.name, QStringLiteral(" invalid"));
        } else {
            e.usable = shell::FileExists(ProjectDir + e.name);
            e.text = ProjectListEntry(e.name, e.usable);
        }
        entries.push_back(e);
    }
}

} // namespace korvane::comm
