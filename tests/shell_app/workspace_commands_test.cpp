// New, Load, Save and the recent files on temporary folders.
#include "shell_fixture.h"

#include "recorder/recorder_state.h"
#include "recorder/windows/rec_graphic_frm.h"
#include "recorder/windows/rec_graphic_install.h"
#include "shell/core/file_paths.h"
#include "shell/windows/recent_files.h"
#include "shell/windows/status_panel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

using namespace korvane::shell;
using korvane::test::ShellTest;

namespace {

// Adds path helpers to ShellTest, which supplies the main window, the scripted dialog answers and
// the temporary root. Paths are joined with forward slashes, the form in which SavePath and
// WorkDir are compared below.
class WorkspaceCommandsTest : public ShellTest {
protected:
    QString root() const { return QString::fromStdString(env.root().string()); }
    // mkpath also makes missing parents, so a test can ask for "W/Test" in one call.
    QString dir(const QString& relative) const
    {
        const QString path = root() + "/" + relative;
        QDir().mkpath(path);
        return path;
    }
};

} // namespace

// The path chosen in the dialog is not the path written: Work/Node_005.vok becomes
// Work/Node_005/Node_005.vok, and WorkDir moves into the new folder. The second save starts from
// that folder and must not nest again.
TEST_F(WorkspaceCommandsTest, SaveMakesAFolderPerWorkspaceAndReusesIt)
{
    MainFrm& w = mainWindow();
    const QString work = dir("Work");
    shared().WorkDir = work;
    // Answers are queued before the command, because SaveWorkspace opens its dialog and comes back
    // within the one call.
    script.answerFile(work + "/Node_005.vok");
    // 0 means saved; a cancelled dialog or a refused replacement gives 1, as the tests further
    // down show.
    EXPECT_EQ(w.SaveWorkspace(), 0);
    EXPECT_TRUE(QFileInfo(work + "/Node_005/Node_005.vok").isFile());
    EXPECT_EQ(w.SavePath, work + "/Node_005/Node_005.vok");
    EXPECT_EQ(shared().WorkDir, work + "/Node_005");
    EXPECT_EQ(w.windowTitle(), "Korvane 1.04  -  Node_005.vok");
    EXPECT_EQ(w.recentFiles.entry(0), w.SavePath);
    // The menu row carries the bare file name, while the list entry behind it keeps the full path.
    EXPECT_EQ(w.menuEntry("Files(0)")->text(), "Node_005.vok");

    const auto request = script.interactions(Interaction::Kind::File).at(0).file;
    EXPECT_EQ(request.title, "Save Workspace");
    EXPECT_EQ(request.filter, "VOK-Directory (*.vok)|*.vok");
    // The dialog started in the WorkDir from before the save, not in the Node_005 folder that the
    // save then made current.
    EXPECT_EQ(request.initialDir, work);
    EXPECT_EQ(request.mode, FileDialogRequest::Mode::Save);

    // Saving into the workspace's own folder writes the same file, no subfolder.
    shared().WorkspaceChanged = true;
    script.answerFile(work + "/Node_005/Node_005.vok");
    EXPECT_EQ(w.SaveWorkspace(), 0);
    EXPECT_FALSE(QFileInfo::exists(work + "/Node_005/Node_005/"));
    // The flag was set to true just before this save, so false here shows that the save itself
    // cleared it.
    EXPECT_FALSE(shared().WorkspaceChanged);
    EXPECT_TRUE(script.messages().empty());   // the current workspace is replaced unasked
}

TEST_F(WorkspaceCommandsTest, SeveralDotsAndLetterCase)
{
    MainFrm& w = mainWindow();
    const QString work = dir("W");
    shared().WorkDir = work;
    // Of "a.b.vok" only "a" survives; a rule that cut at the last dot would give a.b/a.b.vok
    // instead.
    script.answerFile(work + "/a.b.vok");
    EXPECT_EQ(w.SaveWorkspace(), 0);
    // The part before the first dot names folder and file.
    EXPECT_TRUE(QFileInfo(work + "/a/a.vok").isFile()) << w.SavePath;

    // The chosen folder "Test" and the name "test" would count as the same if case were ignored.
    // The file would then land directly in W/Test, as in the reuse case above, and the check on
    // test/test.vok would fail.
    const QString test = dir("W/Test");
    script.answerFile(test + "/test.vok");   // differs only in case: a folder of its own
    EXPECT_EQ(w.SaveWorkspace(), 0);
    EXPECT_TRUE(QFileInfo(test + "/test/test.vok").isFile());
}

TEST_F(WorkspaceCommandsTest, SaveAsksBeforeReplacingAnotherWorkspaceFolder)
{
    MainFrm& w = mainWindow();
    const QString work = dir("Work");
    dir("Work/Other");
    // The short content is a marker: if it reads back unchanged after No, nothing was written
    // before the question was answered.
    korvane::test::writeTextFile((root() + "/Work/Other/Other.vok").toStdString(), "[Global]\n");
    shared().WorkDir = work;
    script.answerFile(work + "/Other.vok");
    script.answerMessage(MsgResult::No);
    EXPECT_EQ(w.SaveWorkspace(), 1);
    EXPECT_EQ(korvane::test::readTextFile((root() + "/Work/Other/Other.vok").toStdString()), "[Global]\n");
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].buttons, MsgButtons::YesNo);
    // SavePath must not take the refused name, or the window would claim a workspace it never
    // wrote.
    EXPECT_EQ(w.SavePath, "NoName");

    script.answerFile(work + "/Other.vok");
    script.answerMessage(MsgResult::Yes);
    EXPECT_EQ(w.SaveWorkspace(), 0);
    EXPECT_EQ(w.SavePath, work + "/Other/Other.vok");
}

TEST_F(WorkspaceCommandsTest, CancelledSaveChangesNothing)
{
    MainFrm& w = mainWindow();
    // The flag has to survive the cancelled dialog. Were it cleared, the next New or Load would
    // drop the edits without the question that SaveQuestionOfNewAndLoad checks.
    shared().WorkspaceChanged = true;
    EXPECT_EQ(w.SaveWorkspace(), 1);   // unscripted: the dialog is cancelled
    EXPECT_TRUE(shared().WorkspaceChanged);
    EXPECT_EQ(w.SavePath, "NoName");
    EXPECT_EQ(shared().WorkDir, QDir::currentPath());   // an empty WorkDir became the current folder
}

// A round trip through the disk: a title is saved, New discards it, and the load has to bring it
// back along with the path and the folder.
TEST_F(WorkspaceCommandsTest, LoadReadsTheFileAndRemembersIt)
{
    MainFrm& w = mainWindow();
    const QString work = dir("Work");
    shared().WorkDir = work;
    model().PrnTitle = "Saved title";
    script.answerFile(work + "/Ws.vok");
    ASSERT_EQ(w.SaveWorkspace(), 0);
    // Copied, because NewWorkspace sets SavePath back to "NoName".
    const QString saved = w.SavePath;

    w.NewWorkspace();
    EXPECT_EQ(w.SavePath, "NoName");
    EXPECT_EQ(w.windowTitle(), "Korvane 1.04  -  NoName");
    // Without this check the comparison after the load could pass on a title that had never left
    // the model.
    EXPECT_NE(model().PrnTitle, "Saved title");
    // The save left WorkDir at Work/Ws. Moving it to the root makes the later check on Work/Ws
    // prove that the load set it, and gives the dialog's start folder a value of its own.
    shared().WorkDir = root();

    script.answerFile(saved);
    w.menuEntry("FileLoad")->trigger();
    EXPECT_EQ(model().PrnTitle, "Saved title");
    EXPECT_EQ(w.SavePath, saved);
    EXPECT_EQ(shared().WorkDir, work + "/Ws");
    EXPECT_FALSE(shared().WorkspaceChanged);
    // The save dialog was recorded first, so the load dialog is the last entry.
    const auto request = script.interactions(Interaction::Kind::File).back().file;
    EXPECT_EQ(request.title, "Load Workspace");
    EXPECT_EQ(request.filter, "Directory (*.vok)|*.vok|All files (*.*)|*.*");
    EXPECT_EQ(request.fileName, "*.vok");
    EXPECT_EQ(request.initialDir, root());
}

// Goes through the three answers while the workspace has changes: Cancel keeps the edits, No
// discards them, and Yes goes on only if the save succeeds.
TEST_F(WorkspaceCommandsTest, SaveQuestionOfNewAndLoad)
{
    MainFrm& w = mainWindow();
    model().PrnTitle = "edited";
    shared().WorkspaceChanged = true;
    script.answerMessage(MsgResult::Cancel);
    w.NewWorkspace();
    EXPECT_EQ(model().PrnTitle, "edited");
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].title, "Save Workspace ?");

    script.answerMessage(MsgResult::No);
    w.NewWorkspace();
    EXPECT_NE(model().PrnTitle, "edited");
    // New also clears the flag, so the last part has to set it again to be asked at all.
    EXPECT_FALSE(shared().WorkspaceChanged);

    // Yes with a cancelled save ends the load too.
    shared().WorkspaceChanged = true;
    script.answerMessage(MsgResult::Yes);
    // nullopt stands for a cancelled file dialog, so the answer Yes leads to a save that does not
    // happen.
    script.answerFile(std::nullopt);
    w.LoadWorkspace(QString());
    // Neither call of NewWorkspace above opened a file dialog, so the count starts from zero here;
    // a second entry would mean that the load went on to ask for its file.
    EXPECT_EQ(script.interactions(Interaction::Kind::File).size(), 1u);   // only the save dialog
}

// The recorder's printed page names the main window's workspace file; the
// project is the workspace folder, which File > New keeps.
TEST_F(WorkspaceCommandsTest, TheRecordersPrintedPageNamesTheMainWindowsWorkspaceFile)
{
    korvane::recorder::RecorderState recorder;
    // Has to come before the menu command below, which creates the form through the factory
    // installed here.
    korvane::recorder::installRecorderWindow(recorder, shared());
    // Empties the form factory again when the test ends, also when an ASSERT returns early.
    // Declared after the recorder state, the guard is destroyed before it, so the factory does not
    // outlive the state it was installed with.
    struct StandInBack {
        ~StandInBack() { installFormFactory(FormId::RecGraphicFrm, {}); }
    } standInBack;
    MainFrm& w = mainWindow();
    const QString work = dir("Work");
    shared().WorkDir = work;
    script.answerFile(work + "/Node_005.vok");
    ASSERT_EQ(w.SaveWorkspace(), 0);
    w.menuEntry(MenuRecorder)->trigger();
    // The cast gives null for a form of another class, so the assertion after it also catches a
    // factory that was not replaced.
    auto* page = dynamic_cast<korvane::recorder::RecGraphicFrm*>(w.form(FormId::RecGraphicFrm));
    ASSERT_NE(page, nullptr) << "the recorder window is the real one";
    EXPECT_EQ(page->printedPage().workspaceFile, "Node_005.vok");

    w.menuEntry(MenuFileNew)->trigger();
    ASSERT_EQ(w.SavePath, "NoName");
    // The same page object is asked again after New. The name follows the main window to "NoName",
    // while workDir stays at the folder of the earlier save.
    EXPECT_EQ(page->printedPage().workspaceFile, "NoName");
    EXPECT_EQ(page->printedPage().workDir, work + "/Node_005");
}

// Choosing one missing file cleans the whole list. Of a, gone1, gone2 and d only a and d are left,
// moved up to entries 0 and 1, though the one message names gone1 alone.
TEST_F(WorkspaceCommandsTest, MissingRecentFileIsReportedAndDropped)
{
    const QString work = dir("Work");
    // The content does not matter: these files only have to exist, since neither is opened in this
    // test.
    korvane::test::writeTextFile((work + "/a.vok").toStdString(), "x");
    korvane::test::writeTextFile((work + "/d.vok").toStdString(), "x");
    MainFrm& w = mainWindow();
    w.recentFiles.setEntry(0, work + "/a.vok");
    w.recentFiles.setEntry(1, work + "/gone1.vok");
    w.recentFiles.setEntry(2, work + "/gone2.vok");
    w.recentFiles.setEntry(3, work + "/d.vok");
    // The entries were set directly in the list, so the menu rows have to be brought up to date
    // before one is triggered.
    w.ShowRecentFiles();
    w.menuEntry("Files(1)")->trigger();
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text, "File does not exist: " + work + "/gone1.vok !");
    EXPECT_EQ(script.messages()[0].title, "File error");
    EXPECT_EQ(script.messages()[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(w.recentFiles.entry(0), work + "/a.vok");
    EXPECT_EQ(w.recentFiles.entry(1), work + "/d.vok");
    EXPECT_EQ(w.recentFiles.entry(2), "");
    EXPECT_EQ(w.menuEntry("Files(2)")->text(), "");
    EXPECT_FALSE(w.menuEntry("Files(2)")->isVisible()) << "an empty entry is no row of the menu";
}

// Compares the whole File menu, in order, with the eight fixed rows plus what the recent files
// add. A separator belongs to the recent files and must not appear when there are none: one file
// gives ten rows, four files give thirteen.
TEST_F(WorkspaceCommandsTest, TheFileMenuShowsARowForEachRecentWorkspaceOnly)
{
    const QStringList commands{"&New", "&Load...", "&Save...", "|", "&File header...", "&Print...", "|", "E&xit"};
    struct Case {
        QStringList recent;   // entries 0 to 3, empty = none
        QStringList rows;     // after the commands
    };
    // One window goes through the cases in turn, so rows must also be able to appear in a menu
    // that was already filled before.
    const Case cases[] = {
        {{"", "", "", ""}, {}},
        {{"/w/a/a.vok", "", "", ""}, {"|", "a.vok"}},
        {{"/w/a/a.vok", "/w/b/b.vok", "/w/c/c.vok", "/w/d/d.vok"}, {"|", "a.vok", "b.vok", "c.vok", "d.vok"}},
    };
    MainFrm& w = mainWindow();
    QMenu* file = w.menuBar()->actions().at(0)->menu();
    ASSERT_NE(file, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recent.join(',').toStdString());
        // Each slot is written, the empty ones too, so nothing of the preceding case is left in
        // the list.
        for (int i = 0; i < RecentFiles::kCount; ++i)
            w.recentFiles.setEntry(i, c.recent[i]);
        w.ShowRecentFiles();
        // A row is what the menu gives room to.
        QStringList rows;
        for (QAction* a : file->actions())
            if (!file->actionGeometry(a).isEmpty())
                rows << (a->isSeparator() ? QStringLiteral("|") : a->text());
        EXPECT_EQ(rows, commands + c.rows);
    }
}

TEST(RecentFiles, MovesToFrontWithoutDuplicates)
{
    RecentFiles list;
    // Each call puts its path in front, so adding d, c, b, a leaves the order a, b, c, d.
    for (const char* p : {"d", "c", "b", "a"})
        list.AddRecentFile(p);
    list.AddRecentFile("d");   // entry 3 to the front
    EXPECT_EQ(list.entry(0), "d");
    EXPECT_EQ(list.entry(1), "a");
    EXPECT_EQ(list.entry(2), "b");
    EXPECT_EQ(list.entry(3), "c");
    // The list holds four entries and is full: e goes to the front and c, the last one, drops out,
    // leaving e, d, a, b.
    list.AddRecentFile("e");
    EXPECT_EQ(list.entry(0), "e");
    EXPECT_EQ(list.entry(3), "b");
    // The predicate says what to keep. Dropping d and a from the middle moves b up to entry 1 and
    // leaves the empty entries at the end.
    list.CleanRecentFiles([](const QString& p) { return p != "a" && p != "d"; });
    EXPECT_EQ(list.entry(0), "e");
    EXPECT_EQ(list.entry(1), "b");
    EXPECT_EQ(list.entry(2), "");
    EXPECT_EQ(list.entry(3), "");
}

// The "Data" light compares the workspace with the device image, while a
// device is online, in the fields a user edits and a download sends: green
// after New, and after Save and Load as long as the file holds what the
// device image holds.
TEST_F(WorkspaceCommandsTest, DataLightIsGreenWhileWorkspaceAndDeviceImageAgree)
{
    MainFrm& w = mainWindow();
    const QString work = dir("Work");
    shared().WorkDir = work;
    shared().Online = true;
    // The picture is read only after RefreshMonitor, so each call judges the data as they are at
    // that moment.
    auto light = [&w] {
        w.RefreshMonitor();
        return w.panel("DataStatus")->picture();
    };
    ModelData& m = model();
    // What an upload leaves beside the copied fields: profile points, entry
    // counts, the error history, axis 3.
    m.DeviceAxes[0].Profile[0].Points.renew(5);
    m.DeviceAxes[1].NumOfSetEntries = 30;
    m.DeviceAxes[3].Desc = "fourth";
    m.DeviceComm.PreDefErrorField = 2;
    m.DeviceComm.DeviceName = "Device";
    // Of the values set here, the guard time is one that the later steps prove to be compared; the
    // device name is proved not to be.
    m.DeviceComm.GuardTime = 250;
    EXPECT_EQ(light(), "RedPoint");

    // Red turns to green with no edit in between, so New itself leaves the compared fields of both
    // sides equal.
    w.NewWorkspace();
    EXPECT_EQ(light(), "GreenPoint");

    script.answerFile(work + "/Ws.vok");
    ASSERT_EQ(w.SaveWorkspace(), 0);
    EXPECT_EQ(light(), "GreenPoint");
    const QString saved = w.SavePath;

    // The path is passed in and no dialog answer is queued, so the load has to manage without
    // asking.
    w.LoadWorkspace(saved);
    ASSERT_EQ(w.SavePath, saved);
    EXPECT_EQ(light(), "GreenPoint");

    // A file that differs from the device image in a copied field shows it.
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is opened without the Text flag, so the line ends stay "\r\n" and the patterns
    // below can match them.
    QByteArray bytes = file.readAll();
    file.close();
    // The device's identity takes no part; a guard time does.
    const QByteArray guardTime = "GuardTime=" + QByteArray::number(m.WorkspaceComm.GuardTime) + "\r\n";
    // QByteArray::replace does nothing when the pattern is absent. Without this check the last
    // load could read an unchanged guard time.
    ASSERT_TRUE(bytes.contains(guardTime));
    bytes.replace("DeviceName=\r\n", "DeviceName=Other\r\n");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    w.LoadWorkspace(saved);
    // Shows that the edited file was really read, so the green light below is not due to a load
    // that failed.
    EXPECT_EQ(m.WorkspaceComm.DeviceName, "Other");
    EXPECT_EQ(light(), "GreenPoint");

    // The bytes still hold the changed device name, which alone left the light green, so the red
    // light comes from the guard time.
    bytes.replace(guardTime, "GuardTime=4321\r\n");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    w.LoadWorkspace(saved);
    EXPECT_EQ(m.WorkspaceComm.GuardTime, 4321);
    EXPECT_EQ(light(), "RedPoint");

    // A user value is compared, the entry's other fields are not.
    w.NewWorkspace();
    m.UserParReWrite.renew(1);
    // Both lists get one cleared entry, so the name and the value set below are the only
    // differences, brought in one at a time.
    m.UserParReWriteDevice.renew(1);
    m.UserParReWrite[0].Name = "Speed";
    EXPECT_EQ(light(), "GreenPoint");
    m.UserParReWrite[0].Value = 5.0;
    EXPECT_EQ(light(), "RedPoint");
}
