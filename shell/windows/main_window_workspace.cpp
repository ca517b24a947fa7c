// The workspace commands of the main window: New, Load, Save and the recent
// files. Every workspace lives in a folder of its own named like its file.
#include "shell/windows/main_window.h"

#include "shell/core/file_paths.h"
#include "shell/core/program_state.h"
#include "shell/core/workspace_defaults.h"
#include "shell/core/workspace_file.h"
#include "shell/ui/ui_service.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace korvane::shell {

namespace {

// Stands in SavePath for a workspace without a file. SaveWorkspace compares against it, so such a
// workspace is never taken for the current one on disk.
const QString kNoName = QStringLiteral("NoName");

// Asks about unsaved changes; false when the command is to end here.
bool askToSave(MainFrm& window)
{
    // Without changes there is nothing to lose, so the command goes on unasked.
    if (!shared().WorkspaceChanged)
        return true;
    switch (showMessage(QStringLiteral("The workspace has been changed.\rWould you like to save it ?"),
                        QStringLiteral("Save Workspace ?"), MsgIcon::Question, MsgButtons::YesNoCancel)) {
    // A save that is cancelled in its file dialog or fails returns 1 and ends the command, so the
    // changes are not dropped.
    case MsgResult::Yes: return window.SaveWorkspace() == 0;
    case MsgResult::No: return true;
    default: return false;
    }
}

QString withoutTrailingSeparator(QString folder)
{
    // The size check keeps a bare "/" whole; "/data/Pump/" becomes "/data/Pump".
    if (folder.endsWith(QLatin1Char('/')) && folder.size() > 1)
        folder.chop(1);
    return folder;
}

void showFileFailure(const WorkspaceFileResult& result)
{
    if (!result.text.isEmpty())
        showMessage(result.text, result.title, MsgIcon::Critical);
}

class BusyCursor {
public:
    // Qt stacks override cursors, so each one set needs one restore; tying the pair to a scope
    // covers the early returns, and forbidding copies prevents a second restore.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

// A new workspace under the windows that drive the device would give their
// axes other set values or drop the node under them: those windows close
// first, through their own closing steps, after the save question (the order
// of the program's end). Like the end, the command is refused while an axis
// auto-phases.
bool MainFrm::mayReplaceWorkspace()
{
    // The axis is tested first, so a refused command does not raise the save question.
    return shared().AutoPhaseAxis == 0 && askToSave(*this);
}

void MainFrm::NewWorkspace()
{
    // The windows close only after the save question is settled, and a window that refuses leaves
    // the data and SavePath as they were.
    if (!mayReplaceWorkspace() || !closeChildWindows(ChildWindows::DrivingDevice))
        return;
    ResetWorkspaceData(false);
    ShowBaudrate();
    SavePath = kNoName;
    UpdateCaption();
}

void MainFrm::LoadWorkspace(const QString& requestedPath)
{
    if (!mayReplaceWorkspace())
        return;
    QString path = requestedPath;
    // An empty path means the user picks the file; cancelling the dialog changes nothing.
    if (path.isEmpty()) {
        FileDialogRequest request;
        request.mode = FileDialogRequest::Mode::Open;
        request.title = QStringLiteral("Load Workspace");
        request.filter = QStringLiteral("Directory (*.vok)|*.vok|All files (*.*)|*.*");
        request.initialDir = shared().WorkDir;
        request.fileName = QStringLiteral("*.vok");
        request.fileMustExist = true;
        request.pathMustExist = true;
        const auto chosen = ui().fileDialog(request);
        if (!chosen)
            return;
        path = *chosen;
    }
    // The test also covers paths handed in by the caller, whose file may have gone since; the
    // recent files are then checked again and shown anew.
    if (path.isEmpty() || !FileExists(path)) {
        showMessage(QStringLiteral("File does not exist: ") + path + QStringLiteral(" !"), QStringLiteral("File error"),
                    MsgIcon::Exclamation);
        recentFiles.CleanRecentFiles(FileExists);
        ShowRecentFiles();
        return;
    }
    // Closing waits until a file is known to exist, so a cancelled dialog or a missing file leaves
    // the driving windows open.
    if (!closeChildWindows(ChildWindows::DrivingDevice))
        return;
    const WorkspaceFileResult result = ReadWorkspaceFile(path);
    // After a failed read, SavePath, WorkDir and the recent files still name the previous
    // workspace.
    if (!result.ok) {
        showFileFailure(result);
        return;
    }
    shared().WorkspaceChanged = false;
    ShowBaudrate();
    SavePath = path;
    // For /data/Pump/Pump.vok this gives /data/Pump. SaveWorkspace appends its own "/" and takes
    // the folder's title from this form.
    shared().WorkDir = withoutTrailingSeparator(DirectoryOfPath(path, true));
    UpdateCaption();
    recentFiles.AddRecentFile(path);
    recentFiles.CleanRecentFiles(FileExists);
    ShowRecentFiles();
    // Refused profile files do not undo the load; they are reported, one per line, once the
    // workspace is in place.
    if (!result.refusedProfileFiles.isEmpty())
        showMessage(result.refusedProfileFiles.join(QLatin1Char('\r')), QStringLiteral("Profile load"),
                    MsgIcon::Exclamation);
}

int MainFrm::SaveWorkspace()
{
    // A reference, so assigning workDir here and below changes the shared WorkDir itself.
    QString& workDir = shared().WorkDir;
    if (workDir.isEmpty())
        workDir = QDir::currentPath();

    const QString proposed = MakeValidFileName(GetDefaultWorkspaceName());
    const QString workDirTitle = FileTitleOfPath(workDir);
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Save;
    request.title = QStringLiteral("Save Workspace");
    request.filter = QStringLiteral("VOK-Directory (*.vok)|*.vok");
    request.initialDir = workDir;
    // With WorkDir /data/Pump, a proposed "Pump" offers /data/Pump/Pump.vok, the file already in
    // its own folder, while "Fan" offers just Fan.vok.
    request.fileName = proposed != workDirTitle
        ? proposed + QStringLiteral(".vok")
        : workDir + QLatin1Char('/') + workDirTitle + QStringLiteral(".vok");
    request.pathMustExist = true;
    const auto chosen = ui().fileDialog(request);
    if (!chosen)
        return 1;

    const QString cleaned = DirectoryOfPath(*chosen) + MakeValidFileName(FileNameOfPath(*chosen));
    const QString chosenFolder = withoutTrailingSeparator(DirectoryOfPath(cleaned));
    const QString title = FileTitleOfPath(cleaned);
    // Keeps one folder per workspace. Choosing /data/Fan.vok gives title Fan in folder /data, so
    // the target becomes /data/Fan/Fan.vok; choosing /data/Fan/Fan.vok is used as it is and gets
    // no second Fan level.
    const bool ownFolder = title == FileTitleOfPath(chosenFolder);
    const QString folder = ownFolder ? chosenFolder : chosenFolder + QLatin1Char('/') + title;
    const QString target = ownFolder ? cleaned : folder + QLatin1Char('/') + title + QStringLiteral(".vok");

    // Another workspace of the same name is not overwritten unasked.
    const bool isCurrent = SavePath != kNoName
        && QFileInfo(DirectoryOfPath(SavePath)).absoluteFilePath() == QFileInfo(folder + QLatin1Char('/')).absoluteFilePath();
    // In its own folder only the file itself counts; a folder still to be made counts as occupied
    // as soon as that name exists, whatever it holds.
    const bool occupied = ownFolder ? QFileInfo::exists(target) : QFileInfo::exists(folder);
    if (occupied && !isCurrent) {
        const MsgResult answer = showMessage(
            QStringLiteral("The workspace ") + folder + QStringLiteral(" already exists.\rWould you like to replace it ?"),
            QStringLiteral("Save Workspace"), MsgIcon::Question, MsgButtons::YesNo);
        if (answer != MsgResult::Yes)
            return 1;
    }

    workDir = folder;
    // mkpath also succeeds when the folder is already there, as after a confirmed replacement.
    if (!ownFolder && !QDir().mkpath(folder)) {
        showMessage(QStringLiteral("The folder ") + folder + QStringLiteral(" could not be created!"),
                    QStringLiteral("Save Workspace"), MsgIcon::Critical);
        return 1;
    }
    SavePath = target;

    // Set only after the dialogs for name and replacement, so the wait cursor does not cover them.
    BusyCursor busy;
    const WorkspaceFileResult result = WriteWorkspaceFile(SavePath);
    if (!result.ok) {
        showFileFailure(result);
        return 1;
    }
    UpdateCaption();
    // Cleared only after a successful write; after a failure the save question still comes up.
    shared().WorkspaceChanged = false;
    recentFiles.AddRecentFile(SavePath);
    recentFiles.CleanRecentFiles(FileExists);
    ShowRecentFiles();
    return 0;
}

} // namespace korvane::shell
