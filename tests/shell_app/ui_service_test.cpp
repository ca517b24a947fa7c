// The scripted UI service answers in order, falls back to the Esc answer and
// records every request; the Qt filter conversion keeps every pattern.
#include "platform/user/message_box.h"
#include "shell/ui/platform_message_boxes.h"
#include "shell/ui/qt_ui_service.h"
#include "shell/ui/scripted_ui.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace korvane::shell;

// Scripted answers form a queue: each box takes the next one, and a queue that has run dry yields
// the Esc answer of the box's buttons. Three answers are queued here, so the first three boxes use
// them up and the seven boxes of the table get the fallback.
TEST(ScriptedUi, AnswersInOrderThenWithTheEscapeAnswer)
{
    ScriptedUi script;
    script.answerMessage(MsgResult::Yes);
    script.answerMessage(MsgResult::No);
    QString seen;
    // A handler takes one place in the queue like a plain answer, but sees the request and
    // computes its result when the box comes up.
    script.answerMessage([&seen](const MessageRequest& request) {
        seen = request.text;
        return MsgResult::Ignore;
    });
    EXPECT_EQ(showMessage("a", "t", MsgIcon::Question, MsgButtons::YesNoCancel), MsgResult::Yes);
    EXPECT_EQ(showMessage("b", "t", MsgIcon::Question, MsgButtons::YesNoCancel), MsgResult::No);
    EXPECT_EQ(showMessage("c", "t", MsgIcon::Exclamation, MsgButtons::RetryIgnoreCancel), MsgResult::Ignore);
    EXPECT_EQ(seen, "c") << "the handler runs while its box is shown";

    // The fallback depends on the button set: Cancel wherever there is one, otherwise No for
    // Yes/No, Abort for Abort/Retry/Ignore, and Ok where it is the sole button.
    struct Case { MsgButtons buttons; MsgResult escape; };
    const Case cases[] = {
        {MsgButtons::Ok, MsgResult::Ok},
        {MsgButtons::OkCancel, MsgResult::Cancel},
        {MsgButtons::YesNo, MsgResult::No},
        {MsgButtons::YesNoCancel, MsgResult::Cancel},
        {MsgButtons::RetryCancel, MsgResult::Cancel},
        {MsgButtons::AbortRetryIgnore, MsgResult::Abort},
        {MsgButtons::RetryIgnoreCancel, MsgResult::Cancel},
    };
    for (const Case& c : cases)
        EXPECT_EQ(showMessage("x", "t", MsgIcon::None, c.buttons), c.escape);

    const auto messages = script.messages();
    // Three scripted boxes plus seven fallback ones: boxes without a scripted answer are recorded
    // too. ASSERT stops the test here on a wrong count, before the indexing below could run past
    // the end.
    ASSERT_EQ(messages.size(), 10u);
    EXPECT_EQ(messages[0].text, "a");
    EXPECT_EQ(messages[1].text, "b");
    EXPECT_EQ(messages[0].icon, MsgIcon::Question);
    EXPECT_TRUE(script.allAnswersUsed());
}

// Each kind of request has its own answers, so the order in which they are scripted across kinds
// does not matter. One answer per kind is queued and each request is made twice, which shows the
// scripted result first and the fallback second.
TEST(ScriptedUi, RecordsFileInputHelpProcessAndDialogs)
{
    ScriptedUi script;
    script.answerFile(QStringLiteral("/tmp/x.vok"));
    script.answerInput(QStringLiteral("typed"));
    script.answerProcess(false);

    FileDialogRequest request;
    request.title = "Load Workspace";
    request.filter = "Directory (*.vok)|*.vok";
    EXPECT_EQ(ui().fileDialog(request), QStringLiteral("/tmp/x.vok"));
    EXPECT_EQ(ui().fileDialog(request), std::nullopt);   // unscripted: cancelled
    EXPECT_EQ(ui().inputBox({"prompt", "title", "def"}), QStringLiteral("typed"));
    EXPECT_EQ(ui().inputBox({"prompt", "title", "def"}), std::nullopt);
    EXPECT_FALSE(ui().startProcess({"tool", {"a"}, true}));
    // With the queued false used up, a process start counts as successful, unlike the file and
    // input requests, whose fallback is a cancel.
    EXPECT_TRUE(ui().startProcess({"tool", {"b"}, false}));
    // openFile has no queue: it reports failure until setOpenFileResult changes the result for the
    // calls that follow.
    EXPECT_FALSE(ui().openFile("/nonexistent/help.html"));
    script.setOpenFileResult(true);
    EXPECT_TRUE(ui().openFile("/nonexistent/help.html"));

    QDialog dialog;
    dialog.setObjectName("SomeFrm");
    // The dialog owns the button as its parent, so nothing here deletes it.
    auto* ok = new QPushButton("OK", &dialog);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    bool wasVisible = false;
    // The handler gets the dialog while it is shown. Its click runs accept(), and that is what
    // makes execDialog return Accepted; a handler that left the dialog open would give it no
    // result.
    script.answerDialog([&](QDialog& d) { wasVisible = d.isVisible(); ok->click(); });
    EXPECT_EQ(ui().execDialog(dialog), QDialog::Accepted);
    EXPECT_TRUE(wasVisible);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(ui().execDialog(dialog), QDialog::Rejected);   // unscripted: rejected

    // interactions() filters the record by kind and keeps the order of the requests. The cancelled
    // second file request counts as well, hence two.
    const auto files = script.interactions(Interaction::Kind::File);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].file.title, "Load Workspace");
    const auto processes = script.interactions(Interaction::Kind::Process);
    ASSERT_EQ(processes.size(), 2u);
    EXPECT_EQ(processes[0].process.arguments, QStringList{"a"});
    EXPECT_TRUE(processes[0].process.wait);
    const auto dialogs = script.interactions(Interaction::Kind::Dialog);
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].dialogName, "SomeFrm");
    EXPECT_EQ(script.interactions(Interaction::Kind::OpenFile).size(), 2u);
}

// The scripted service puts itself in place on construction and gives back the earlier one on
// destruction, so the inner block's end is the step under test.
TEST(ScriptedUi, InstallsItselfAndRestoresTheRealService)
{
    QtUiService dialogs;   // as the program's main installs it
    setProgramUiService(&dialogs);
    UiService* real = &ui();
    {
        ScriptedUi script;
        EXPECT_EQ(&ui(), &script);
    }
    EXPECT_EQ(&ui(), real);
    EXPECT_NE(dynamic_cast<QtUiService*>(real), nullptr);
    // The service is a local object, so it has to be taken out before it goes out of scope.
    setProgramUiService(nullptr);
}

// The common dialog format is a flat list of label and pattern pairs split by "|"; Qt wants
// entries split by ";;" with the patterns in brackets after the label. A label without brackets
// gets its pattern appended, so "Text|*.txt" becomes "Text (*.txt)". Brackets already in the label
// stay, as "*.i_*" does although the pattern says "*.i*". Semicolons between patterns become
// blanks, and a blank before a label is dropped.
TEST(QtFileFilter, TurnsCommonDialogFiltersIntoQtFilters)
{
    // "*.*" lists every file, a name without a dot as well (a site saved as "torq").
    const struct {
        const char* common;
        const char* qt;
    } cases[] = {
        {"Directory (*.vok)|*.vok|All files (*.*)|*.*", "Directory (*.vok);;All files (*)"},
        {"Program file (*.exe)|*.exe| All files (*.*)|*.*", "Program file (*.exe);;All files (*)"},
        {"Text|*.txt|All files|*.*", "Text (*.txt);;All files (*)"},
        {"Pictures|*.bmp;*.png", "Pictures (*.bmp *.png)"},
        {"Profile (*.i_*)|*.i*", "Profile (*.i_*)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qtFileFilter(c.common).toStdString(), c.qt) << c.common;
}

// The proposed name stands in the dialog's name field, a pattern as well.
TEST(QtUiService, FileDialogShowsTheProposedName)
{
    QTemporaryDir folder;
    struct Case {
        FileDialogRequest::Mode mode;
        QString fileName;
    };
    const Case cases[] = {
        {FileDialogRequest::Mode::Open, QStringLiteral("*.vok")},
        {FileDialogRequest::Mode::Save, QStringLiteral("005_Pump.vok")},
    };
    for (const Case& c : cases) {
        // Stays in place if the timer finds no visible dialog or no name field, so the comparison
        // below fails with a telling text.
        QString shown = QStringLiteral("<no dialog>");
        // Reads the name field of the running dialog and closes it.
        QTimer::singleShot(0, [&] {
            // The timer is started before the blocking fileDialog call and fires inside the
            // dialog's own event loop. The search relies on the dialog being a QFileDialog widget,
            // as a native one would not be among the widgets.
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(window);
                if (!dialog || !dialog->isVisible())
                    continue;
                if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    shown = name->text();
                // Outside the name check on purpose: without the reject, a dialog lacking the
                // field would stay open and fileDialog would not return.
                dialog->reject();
            }
        });
        FileDialogRequest request;
        request.mode = c.mode;
        request.title = QStringLiteral("Load Workspace");
        request.filter = QStringLiteral("Directory (*.vok)|*.vok|All files (*.*)|*.*");
        request.initialDir = folder.path();
        request.fileName = c.fileName;
        // The Save case proposes a file that does not exist in the empty folder.
        request.fileMustExist = c.mode == FileDialogRequest::Mode::Open;
        QtUiService service;
        EXPECT_FALSE(service.fileDialog(request));
        EXPECT_EQ(shown.toStdString(), c.fileName.toStdString());
    }
}

// What happened while the Qt service's file dialog ran: the name is typed
// into the first dialog shown and accepted, a message box is answered with
// `answer`, any further dialog is cancelled.
struct DialogRun {
    int dialogs = 0;
    int messages = 0;
    QString message;
    // Empty when the service reports a cancel.
    std::optional<QString> chosen;
};

// Drives the blocking dialog from a repeating timer, because a message box or a second dialog
// appears only after an earlier step. Each tick does at most one thing and returns. The lambda's
// references stay valid since the timer is a local that ends with this function.
DialogRun runFileDialog(const FileDialogRequest& request, const QString& typed, QMessageBox::StandardButton answer)
{
    DialogRun run;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // Message boxes come first: the file dialog may still be visible beneath one, and would
        // otherwise be counted again as a further dialog.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (box && box->isVisible()) {
                ++run.messages;
                run.message = box->text();
                // The answer has to be a button the box really has, as button() returns null for
                // others. Rows with NoButton expect no box at all.
                box->button(answer)->click();
                return;
            }
        }
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            if (!dialog || !dialog->isVisible())
                continue;
            // The second showing is the one after "No" or after "File not found."; cancelling it
            // ends the call with no file chosen.
            if (++run.dialogs > 1) {
                dialog->reject();
                return;
            }
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
            // QFileDialog declares accept() protected while QDialog has it public; the call is
            // virtual, so the file dialog's version still runs.
            static_cast<QDialog*>(dialog)->accept();   // the dialog's own accept, as its Open or Save button
            return;
        }
    });
    driver.start(10);
    QtUiService service;
    run.chosen = service.fileDialog(request);
    return run;
}

// Names match whatever their case, with the default extension appended: a
// save dialog asks before such a file is replaced and shows itself again
// after "No"; an open dialog finds it, or says it is not there.
TEST(QtUiService, FileDialogsFindAnExistingFileWhateverTheCaseOfItsName)
{
    QTemporaryDir folder;
    {
        // The inner scope closes the file before a dialog looks for it.
        QFile existing(folder.filePath(QStringLiteral("mytake.grh")));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    }
    struct Case {
        FileDialogRequest::Mode mode;
        bool prompt;
        const char* typed;
        QMessageBox::StandardButton answer;
        int dialogs;
        const char* message;   // the start of the one message shown, or none
        const char* chosen;    // or none
    };
    // A typed "MyTake" becomes "MyTake.GRH" and matches "mytake.grh" on disk. Saving returns the
    // typed spelling even when the user agrees to replace the file, whereas opening returns the
    // spelling on disk. Without the overwrite prompt the save goes through with no box, and a new
    // name does so even with the prompt on.
    const Case cases[] = {
        {FileDialogRequest::Mode::Save, true, "MyTake", QMessageBox::Yes, 1, "mytake.grh already exists.", "MyTake.GRH"},
        {FileDialogRequest::Mode::Save, true, "MyTake", QMessageBox::No, 2, "mytake.grh already exists.", nullptr},
        {FileDialogRequest::Mode::Save, false, "MyTake", QMessageBox::NoButton, 1, nullptr, "MyTake.GRH"},
        {FileDialogRequest::Mode::Save, true, "new", QMessageBox::NoButton, 1, nullptr, "new.GRH"},
        {FileDialogRequest::Mode::Open, false, "MyTake", QMessageBox::NoButton, 1, nullptr, "mytake.grh"},
        {FileDialogRequest::Mode::Open, false, "other", QMessageBox::Ok, 2, "other.GRH\nFile not found.", nullptr},
    };
    for (const Case& c : cases) {
        FileDialogRequest request;
        request.mode = c.mode;
        request.title = QStringLiteral("Record File");
        // Ends with a separator, so the filter conversion also has to cope with an empty tail.
        request.filter = QStringLiteral("Setup(*.GRH)|*.GRH|");
        request.initialDir = folder.path();
        request.defaultExtension = QStringLiteral("GRH");
        request.overwritePrompt = c.prompt;
        request.fileMustExist = c.mode == FileDialogRequest::Mode::Open;
        const DialogRun run = runFileDialog(request, QString::fromLatin1(c.typed), c.answer);
        const std::string name = std::string(c.typed) + (c.mode == FileDialogRequest::Mode::Open ? " open" : " save");
        EXPECT_EQ(run.dialogs, c.dialogs) << name;
        EXPECT_EQ(run.messages, c.message ? 1 : 0) << name;
        if (c.message) {
            EXPECT_TRUE(run.message.startsWith(QString::fromLatin1(c.message))) << name << ": " << run.message.toStdString();
        }
        // The service returns a full path, so the expected name is joined to the folder; a null
        // entry stands for a cancelled dialog.
        EXPECT_EQ(run.chosen, c.chosen ? std::optional(folder.filePath(QString::fromLatin1(c.chosen))) : std::nullopt)
            << name;
    }
}

// Messages raised through the C function reach the installed UI service: its flags are turned into
// icon and button values on the way in, and the result into an ID on the way out.
TEST(PlatformMessageBoxes, LibraryMessagesGoThroughTheService)
{
    ScriptedUi script;
    installPlatformMessageBoxes();
    script.answerMessage(MsgResult::No);
    EXPECT_EQ(korvane_message_box("Driver:\nis installed", "Tavlink32",
                                  KORVANE_MB_YESNO | KORVANE_MB_ICONQUESTION),
              KORVANE_IDNO);
    // Nothing is scripted for this box, so it gets the Esc answer of a lone Ok button.
    EXPECT_EQ(korvane_message_box("Stop", "Tavlink32", KORVANE_MB_OK | KORVANE_MB_ICONSTOP), KORVANE_IDOK);
    removePlatformMessageBoxes();
    ASSERT_EQ(script.messages().size(), 2u);
    EXPECT_EQ(script.messages()[0].text, "Driver:\nis installed");
    EXPECT_EQ(script.messages()[0].title, "Tavlink32");
    EXPECT_EQ(script.messages()[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(script.messages()[0].icon, MsgIcon::Question);
    EXPECT_EQ(script.messages()[1].icon, MsgIcon::Critical);
}
