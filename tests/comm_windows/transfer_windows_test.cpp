/*
 * The tests drive the transfer window, which lists a project's files, and the status window it
 * opens for a download to the module or a backup from it. Project and backup folders lie in a
 * temporary directory, and the simulated module holds the device's files, so both ends of a
 * transfer can be compared byte by byte. The scripted user interface plays the user: a callback
 * receives the status window and clicks its buttons, while file dialogs, message boxes and started
 * programs are answered and recorded.
 */
#include "chain_fixture.h"
#include "support/file_bytes.h"

#include "comm/windows/transfer_status_window.h"
#include "comm/windows/transfer_window.h"
#include "shell/ui/scripted_ui.h"
#include "sim/module/sdo_server.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>

namespace korvane::test {
namespace {

using namespace std::chrono_literals;

class TransferWindowTest : public CommChainTest {
protected:
    void SetUp() override
    {
        CommChainTest::SetUp();
        connect();
        QDir().mkpath(dir("project"));
        QDir().mkpath(dir("backup"));
        // One entry for each state the list can show: gone.bin does not exist and ../x leads out
        // of the project folder. Key 5 is left out on purpose, so that never.bin at key 6 is not
        // reached.
        writeBytes(dir("project/p.prj"),
                  "[ApplicationFiles]\r\n1=p.prj\r\n2=gone.bin\r\n3=a.bin\r\n4=../x\r\n6=never.bin\r\n");
        writeBytes(dir("project/a.bin"), QByteArray(900, 'a'));
        // The transfer window takes both paths from the shared state when it is constructed, so
        // they have to be set before a test creates one.
        comm::commState().TransferFrm.ProjectPath = dir("project/p.prj");
        comm::commState().TransferFrm.BackupPath = dir("backup");
        shell::shared().Settings.ViewerPath = QStringLiteral("viewer");
    }
    QString dir(const char* rel) const { return root.filePath(QString::fromLatin1(rel)); }
    // The row's text, one pixel inside the focus frame's margin on each side, fits the list's viewport.
    static bool showsWhole(const QListWidget& list, int row)
    {
        // Item views keep this margin on both sides of the text; a row that needs more than the
        // remaining width would be cut short.
        const int margin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
        return list.fontMetrics().horizontalAdvance(list.item(row)->text()) + 2 * margin <= list.viewport()->width();
    }
    QByteArray device(int sub)
    {
        const QString path = dir("fetch.tmp");
        // Removes the file of an earlier call, so that a failed read cannot pass off old content
        // as the device's.
        QFile::remove(path);
        // The file number is the subindex, in the low bits of the key.
        EXPECT_EQ(comm::ReadSdoFile(comm::ApplicationFilesKey | sub, path, 5.0f), 0);
        return fileBytes(path);
    }

    // Deleted with the fixture object, which happens after TearDown, so the chain is gone before
    // its files are.
    QTemporaryDir root;
    shell::ScriptedUi ui;
};

TEST_F(TransferWindowTest, ProjectListShowsStatesAndDownloadAllSendsTheExistingFiles)
{
    comm::TransferFrm w;
    QListWidget* list = w.ProjectFileList();
    ASSERT_EQ(list->count(), 4);   // reading stops at the missing key 5
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("p.prj                           exist"));
    EXPECT_TRUE(list->item(1)->text().endsWith(QStringLiteral(" not found")));
    // Name, padding and state together are 37 characters, whichever state the row shows.
    EXPECT_EQ(list->item(1)->text().size(), 37);
    EXPECT_TRUE(list->item(3)->text().endsWith(QStringLiteral(" invalid")));

    // Missing and invalid entries cannot be selected; without the special
    // transfer option the selected download stays off.
    list->item(1)->setSelected(true);
    list->item(2)->setSelected(true);
    list->item(3)->setSelected(true);
    EXPECT_FALSE(list->item(1)->isSelected());
    EXPECT_FALSE(list->item(3)->isSelected());
    // Three rows were selected but only a.bin can keep its selection, so the count is 1.
    EXPECT_EQ(w.SelectedFilesLbl()->text(), QStringLiteral("1"));
    EXPECT_FALSE(w.SelBtn()->isEnabled());
    shell::shared().Settings.OptionMasks.OptionFlags = shell::OptionSpecialTransfer;
    // The button is worked out again on a click in the list; setting the option alone does not
    // change it.
    w.ProjectFileList_Click();
    EXPECT_TRUE(w.SelBtn()->isEnabled());

    QStringList shown;
    QString caption;
    ui.answerDialog([&](QDialog& d) {
        // The cast relies on the status window being the only dialog that the transfer window
        // opens here.
        auto& t = static_cast<comm::TransferStatusFrm&>(d);
        EXPECT_EQ(t.DoingLbl()->text(), QStringLiteral("Download: PC -> VOK-Module"));
        // The transfer runs within this click, so the rows read afterwards show their final state.
        t.StartStopBtn()->click();
        for (int i = 0; i < t.FileList()->count(); ++i) {
            shown << t.FileList()->item(i)->text();
            EXPECT_TRUE(showsWhole(*t.FileList(), i)) << shown.back().toStdString();
        }
        caption = t.StartStopBtn()->text();
        t.StartStopBtn()->click();   // "&Reset Node"
    });
    w.AllBtn()->click();
    // Only the two existing files are in the status window; the missing and the invalid entry were
    // left out before it opened.
    EXPECT_EQ(shown, (QStringList{"p.prj                written successfully",
                                  "a.bin                written successfully"}));
    EXPECT_EQ(caption, QStringLiteral("&Reset Node"));
    // The reset is left in the command queue, the same slot the NMT command window writes to.
    EXPECT_EQ(comm::commState().NmtQueue.NmtCommand, 0x81);
    EXPECT_EQ(comm::commState().NmtQueue.NmtNode, 1);
    EXPECT_EQ(device(3), QByteArray(900, 'a'));   // key 3 keeps its subindex
    // The flag must be set again once the transfer is over.
    EXPECT_TRUE(shell::shared().TransferStop);
}

TEST_F(TransferWindowTest, BackupClosesByItselfWhenComplete)
{
    writeBytes(dir("dev.prj"), "[ApplicationFiles]\r\n1=list.prj\r\n2=prog.bin\r\n");
    // The backup learns from this list which files the device holds, so it has to be stored there
    // first.
    ASSERT_EQ(comm::WriteSdoFile(comm::DeviceProjectListKey, dir("dev.prj"), 5.0f), 0);
    writeBytes(dir("prog.bin"), "program");
    // Subindex 2 matches key 2 of the list, which is where the backup will look for prog.bin.
    ASSERT_EQ(comm::WriteSdoFile(comm::ApplicationFilesKey | 2, dir("prog.bin"), 5.0f), 0);

    comm::TransferFrm w;
    bool closedItself = false;
    ui.answerDialog([&](QDialog& d) {
        auto& t = static_cast<comm::TransferStatusFrm&>(d);
        EXPECT_EQ(t.FileList()->count(), 2);
        // Each row carries its key, so the second row leads to subindex 2.
        EXPECT_EQ(t.FileList()->item(1)->data(Qt::UserRole).toInt(), 2);
        t.StartStopBtn()->click();
        // Read right after the single click on Start: a complete backup needs no second click to
        // close the window.
        closedItself = !t.isVisible();
    });
    w.findChild<QPushButton*>(QStringLiteral("BackupBtn"))->click();
    EXPECT_TRUE(closedItself);
    EXPECT_EQ(fileBytes(dir("backup/prog.bin")), QByteArray("program"));
    // No temporary project file may remain next to the files saved.
    EXPECT_FALSE(QFile::exists(dir("backup/TEMP.PRJ")));
}

// "Backup Directory" and the backup window name the folder the files go to:
// the one chosen, or the program's current folder while none is.
TEST_F(TransferWindowTest, TheBackupFolderShownIsTheOneTheFilesGoTo)
{
    writeBytes(dir("dev.prj"), "[ApplicationFiles]\r\n1=list.prj\r\n2=prog.bin\r\n");
    ASSERT_EQ(comm::WriteSdoFile(comm::DeviceProjectListKey, dir("dev.prj"), 5.0f), 0);
    writeBytes(dir("prog.bin"), "program");
    ASSERT_EQ(comm::WriteSdoFile(comm::ApplicationFilesKey | 2, dir("prog.bin"), 5.0f), 0);
    ASSERT_TRUE(QDir().mkpath(dir("current")));
    // The current folder belongs to the whole process. The destructor puts it back even when a
    // failed assertion leaves the test early, and before the temporary directory is deleted.
    const struct KeepCurrentFolder {
        QString folder = QDir::currentPath();
        ~KeepCurrentFolder() { QDir::setCurrent(folder); }
    } keep;
    ASSERT_TRUE(QDir::setCurrent(dir("current")));
    // Asked back from the system, because the temporary path may contain a symbolic link and would
    // then be spelled differently.
    const QString current = QDir::currentPath();   // as the system names it

    const struct {
        QString chosen;
        // A null path stands for no folder chosen, in which case the files go to the current one.
        QString filesGoTo;
    } cases[] = {{QString(), current}, {dir("backup"), dir("backup")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        // Without this a copy left by an earlier run could satisfy the check at the end.
        QFile::remove(c.filesGoTo + QStringLiteral("/prog.bin"));
        comm::commState().TransferFrm.BackupPath = c.chosen;
        comm::TransferFrm w;
        const QString shown = w.findChild<QLineEdit*>(QStringLiteral("BackupPathTxt"))->text();
        QString windowShows;
        ui.answerDialog([&](QDialog& d) {
            windowShows = d.findChild<QLineEdit*>(QStringLiteral("SourceDestTxt"))->text();
            static_cast<comm::TransferStatusFrm&>(d).StartStopBtn()->click();
        });
        w.findChild<QPushButton*>(QStringLiteral("BackupBtn"))->click();
        // The field in the transfer window ends with a slash and the one in the status window does
        // not; both must name the folder in which the file is then found.
        EXPECT_EQ(shown.toStdString(), (c.filesGoTo + QLatin1Char('/')).toStdString());
        EXPECT_EQ(windowShows.toStdString(), c.filesGoTo.toStdString());
        EXPECT_EQ(fileBytes(c.filesGoTo + QStringLiteral("/prog.bin")), QByteArray("program"));
    }
}

TEST_F(TransferWindowTest, UnreadableDeviceListGivesTheMessageAndNoWindow)
{
    // Makes the module abort the transfer of the subindex that holds its project list, so the
    // backup has nothing to work from.
    setFault(0x1F50, 1, {sim::vok::SdoFault::Kind::Abort, 0ms, 0x08000022});
    comm::TransferFrm w;
    w.BackupBtn_Click();
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].text, QStringLiteral("Could not find a *.prj file in device.\rAre you sure the "
                                                     "device is in Pre-Operational Mode?"));
    // The list is read before the status window is opened, so a failure leaves only the message.
    EXPECT_TRUE(ui.interactions(shell::Interaction::Kind::Dialog).empty());
    EXPECT_TRUE(shell::shared().TransferStop);
}

TEST_F(TransferWindowTest, StopEndsTheDownloadAndExitIsRefusedMeanwhile)
{
    // With gone.bin now present the download has three files, which leaves some untouched when it
    // is stopped during the first.
    writeBytes(dir("project/gone.bin"), QByteArray(3000, 'g'));
    // A pause of 30 ms between segments stretches the first file, so that the hook gets its turn
    // while the transfer is still running.
    setFault(0x1F50, 1, {sim::vok::SdoFault::Kind::SegmentInterval, 30ms});
    comm::TransferFrm w;
    QString caption;
    QStringList shown;
    ui.answerDialog([&](QDialog& d) {
        auto& t = static_cast<comm::TransferStatusFrm&>(d);
        host.onEvents = [&] {
            // Both conditions are needed: the caption shows that a transfer is running, and row 0
            // that it is still at the first file. Once stopped, the caption changes and the hook
            // does nothing more.
            if (t.StartStopBtn()->text() == QLatin1String("&Stop") && t.FileList()->currentRow() == 0) {
                t.AbortBtn()->click();   // disabled while running
                t.close();               // refused while running
                EXPECT_TRUE(t.isVisible());
                t.StartStopBtn()->click();
            }
        };
        t.StartStopBtn()->click();
        // The hook refers to the status window, which does not outlive this dialog.
        host.onEvents = nullptr;
        caption = t.StartStopBtn()->text();
        for (int i = 0; i < t.FileList()->count(); ++i)
            shown << t.FileList()->item(i)->text();
    });
    w.AllBtn_Click();
    EXPECT_EQ(caption, QStringLiteral("&Start"));
    ASSERT_EQ(shown.size(), 3);
    // The interrupted file is marked as timed out, while the next one keeps its bare name because
    // it was never started.
    EXPECT_EQ(shown[0], QStringLiteral("p.prj                time out"));
    EXPECT_EQ(shown[1], QStringLiteral("gone.bin"));
    // A stop by the user is not an error and must not be listed as one.
    EXPECT_TRUE(errors().empty());
}

TEST_F(TransferWindowTest, ViewerStartsWithAnArgumentListOnlyWithTheOption)
{
    comm::TransferFrm w;
    QListWidget* list = w.ProjectFileList();
    list->setCurrentRow(2);
    // Shift+F is tried first without the option, when it must start nothing.
    QKeyEvent upperF(QEvent::KeyPress, Qt::Key_F, Qt::ShiftModifier, QStringLiteral("F"));
    QApplication::sendEvent(list, &upperF);
    EXPECT_TRUE(ui.interactions(shell::Interaction::Kind::Process).empty());

    shell::shared().Settings.OptionMasks.OptionFlags = shell::OptionTransferFileEdit;
    list->setCurrentRow(2);
    // With the option set the lower-case letter still does nothing; only the capital F opens the
    // viewer.
    QKeyEvent lowerF(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier, QStringLiteral("f"));
    QApplication::sendEvent(list, &lowerF);
    EXPECT_TRUE(ui.interactions(shell::Interaction::Kind::Process).empty());
    QApplication::sendEvent(list, &upperF);
    const auto started = ui.interactions(shell::Interaction::Kind::Process);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].process.program, QStringLiteral("viewer"));
    // The path is handed over as one element of the list, so a blank in it would not split it.
    EXPECT_EQ(started[0].process.arguments, QStringList{dir("project/a.bin")});

    // An invalid name is never handed to the viewer.
    list->setCurrentRow(3);
    QApplication::sendEvent(list, &upperF);
    // The count is still 1 from the start before, so the invalid row added none.
    EXPECT_EQ(ui.interactions(shell::Interaction::Kind::Process).size(), 1u);
}

// "Notepad", the default of the settings (and "NotePad", the Options' reset),
// names a program this system lacks: it and an empty viewer leave the file to
// the desktop's opener. A viewer set by the user starts with the file; one
// that cannot start, or an opener that cannot open, says so, naming both.
TEST_F(TransferWindowTest, TheViewerOpensTheFileOrSaysWhyNot)
{
    using Kind = shell::Interaction::Kind;
    struct Case {
        const char* viewer;
        bool starts;
        // The way the file is expected to take: a started program or the desktop's opener.
        Kind road;
        const char* namedInMessage;   // nullptr: no message
    };
    const Case cases[] = {
        {"Notepad", true, Kind::OpenFile, nullptr},
        {"NotePad", true, Kind::OpenFile, nullptr},
        {"", true, Kind::OpenFile, nullptr},
        {"/usr/bin/mousepad", true, Kind::Process, nullptr},
        {"/usr/bin/mousepad", false, Kind::Process, "/usr/bin/mousepad"},
        {"notepad", false, Kind::OpenFile, "the desktop's file opener"},
    };
    shell::shared().Settings.OptionMasks.OptionFlags = shell::OptionTransferFileEdit;
    comm::TransferFrm w;
    QListWidget* list = w.ProjectFileList();
    const QString file = dir("project/a.bin");
    QKeyEvent keyF(QEvent::KeyPress, Qt::Key_F, Qt::ShiftModifier, QStringLiteral("F"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewer);
        // Forgets the previous case's interactions, since the counts below are meant for one case.
        ui.clear();
        ui.setOpenFileResult(c.starts);
        if (c.road == Kind::Process)
            ui.answerProcess(c.starts);
        // The window stays the same for all cases, so the viewer must be read when the key is
        // pressed and not when the window is created.
        shell::shared().Settings.ViewerPath = QString::fromLatin1(c.viewer);
        list->setCurrentRow(2);
        QApplication::sendEvent(list, &keyF);   // the double click's key

        const auto opened = ui.interactions(Kind::OpenFile);
        const auto started = ui.interactions(Kind::Process);
        // Exactly one attempt is made: a viewer that fails to start is reported and does not fall
        // back to the opener.
        ASSERT_EQ(opened.size() + started.size(), 1u);
        if (c.road == Kind::OpenFile) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].openedFile, file);
        } else {
            ASSERT_EQ(started.size(), 1u);
            EXPECT_EQ(started[0].process.program, QString::fromLatin1(c.viewer));
            EXPECT_EQ(started[0].process.arguments, QStringList{file});
        }
        const auto messages = ui.messages();
        if (!c.namedInMessage) {
            EXPECT_TRUE(messages.empty());
            // The remaining checks are about the message, which a successful start does not show.
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].text.contains(file)) << messages[0].text.toStdString();
        EXPECT_TRUE(messages[0].text.contains(QString::fromLatin1(c.namedInMessage))) << messages[0].text.toStdString();
        // A failure must not replace the user's setting with a default.
        EXPECT_EQ(shell::shared().Settings.ViewerPath, QString::fromLatin1(c.viewer)) << "the viewer set is kept";
    }
}

TEST_F(TransferWindowTest, ProjectAndBackupFolderAreChosenThroughTheFileDialogs)
{
    writeBytes(dir("other.prj"), "[ApplicationFiles]\r\n1=a.bin\r\n");
    comm::TransferFrm w;
    // The answers are used in order: the first click gets the cancellation, the second the file.
    ui.answerFile(std::nullopt);   // cancelled: nothing changes
    ui.answerFile(dir("other.prj"));
    w.SelProjectBtn_Click();
    EXPECT_EQ(comm::commState().TransferFrm.ProjectPath, dir("project/p.prj"));
    EXPECT_EQ(w.ProjectFileList()->count(), 4);
    w.SelProjectBtn_Click();
    EXPECT_EQ(comm::commState().TransferFrm.ProjectPath, dir("other.prj"));
    ASSERT_EQ(w.ProjectFileList()->count(), 1);
    // Names are looked up beside the project file. a.bin lies in the project folder and other.prj
    // one level above it, so the same name is missing here.
    EXPECT_TRUE(w.ProjectFileList()->item(0)->text().endsWith(QStringLiteral(" not found")));
    const auto asked = ui.interactions(shell::Interaction::Kind::File);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].file.title, QStringLiteral("Select Project to View"));
    EXPECT_EQ(asked[0].file.filter,
              QStringLiteral("Project file (*.prj)|*.prj|Text file (*.txt)|*.txt|All files (*.*)|*.*"));
    EXPECT_TRUE(asked[0].file.fileMustExist);

    ui.answerFile(std::nullopt);
    w.SelBackupDir_Click();
    EXPECT_EQ(comm::commState().TransferFrm.BackupPath, dir("backup"));
    // The folder is chosen through a file dialog, so the answer is a file name inside it. Only the
    // part before the last slash is kept, here the project folder, and the file need not exist.
    ui.answerFile(dir("project/Do not write something here"));
    w.SelBackupDir_Click();
    EXPECT_EQ(comm::commState().TransferFrm.BackupPath, dir("project"));
    EXPECT_EQ(ui.interactions(shell::Interaction::Kind::File).back().file.title,
              QStringLiteral("Open Directory for Backup"));
}

} // namespace
} // namespace korvane::test
