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

TEST(ScriptedUi, AnswersInOrderThenWithTheEscapeAnswer)
{
    ScriptedUi script;
    script.answerMessage(MsgResult::Yes);
    script.answerMessage(MsgResult::No);
    EXPECT_EQ(showMessage("a", "t", MsgIcon::Question, MsgButtons::YesNoCancel), MsgResult::Yes);
    EXPECT_EQ(showMessage("b", "t", MsgIcon::Question, MsgButtons::YesNoCancel), MsgResult::No);

    struct Case { MsgButtons buttons; MsgResult escape; };
    const Case cases[] = {
        {MsgButtons::Ok, MsgResult::Ok},
        {MsgButtons::OkCancel, MsgResult::Cancel},
        {MsgButtons::YesNo, MsgResult::No},
        {MsgButtons::YesNoCancel, MsgResult::Cancel},
        {MsgButtons::RetryCancel, MsgResult::Cancel},
        {MsgButtons::AbortRetryIgnore, MsgResult::Abort},
    };
    for (const Case& c : cases)
        EXPECT_EQ(showMessage("x", "t", MsgIcon::None, c.buttons), c.escape);

    const auto messages = script.messages();
    ASSERT_EQ(messages.size(), 8u);
    EXPECT_EQ(messages[0].text, "a");
    EXPECT_EQ(messages[1].text, "b");
    EXPECT_EQ(messages[0].icon, MsgIcon::Question);
    EXPECT_TRUE(script.allAnswersUsed());
}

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
    EXPECT_TRUE(ui().startProcess({"tool", {"b"}, false}));
    EXPECT_FALSE(ui().showHelp("/nonexistent/help.html"));
    script.setHelpResult(true);
    EXPECT_TRUE(ui().showHelp("/nonexistent/help.html"));

    QDialog dialog;
    dialog.setObjectName("SomeFrm");
    auto* ok = new QPushButton("OK", &dialog);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    bool wasVisible = false;
    script.answerDialog([&](QDialog& d) { wasVisible = d.isVisible(); ok->click(); });
    EXPECT_EQ(ui().execDialog(dialog), QDialog::Accepted);
    EXPECT_TRUE(wasVisible);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(ui().execDialog(dialog), QDialog::Rejected);   // unscripted: rejected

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
    EXPECT_EQ(script.interactions(Interaction::Kind::Help).size(), 2u);
}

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
    setProgramUiService(nullptr);
}

TEST(QtFileFilter, TurnsCommonDialogFiltersIntoQtFilters)
{
    EXPECT_EQ(qtFileFilter("Directory (*.vok)|*.vok|All files (*.*)|*.*"),
              "Directory (*.vok);;All files (*.*)");
    EXPECT_EQ(qtFileFilter("Program file (*.exe)|*.exe| All files (*.*)|*.*"),
              "Program file (*.exe);;All files (*.*)");
    EXPECT_EQ(qtFileFilter("Pictures|*.bmp;*.png"), "Pictures (*.bmp *.png)");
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
        QString shown = QStringLiteral("<no dialog>");
        // Reads the name field of the running dialog and closes it.
        QTimer::singleShot(0, [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(window);
                if (!dialog || !dialog->isVisible())
                    continue;
                if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    shown = name->text();
                dialog->reject();
            }
        });
        FileDialogRequest request;
        request.mode = c.mode;
        request.title = QStringLiteral("Load Workspace");
        request.filter = QStringLiteral("Directory (*.vok)|*.vok|All files (*.*)|*.*");
        request.initialDir = folder.path();
        request.fileName = c.fileName;
        request.fileMustExist = c.mode == FileDialogRequest::Mode::Open;
        QtUiService service;
        EXPECT_FALSE(service.fileDialog(request));
        EXPECT_EQ(shown.toStdString(), c.fileName.toStdString());
    }
}

// A save dialog that asks before a file is replaced finds the file whatever
// the case of its name, and shows the dialog again after "No".
TEST(QtUiService, TheOverwriteQuestionMatchesNamesWhateverTheirCase)
{
    QTemporaryDir folder;
    {
        QFile existing(folder.filePath(QStringLiteral("mytake.grh")));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    }
    struct Case {
        bool prompt;
        QMessageBox::StandardButton answer;
        int dialogsShown;
        bool chosen;
        int questions;
    };
    const Case cases[] = {
        {true, QMessageBox::Yes, 1, true, 1},
        {true, QMessageBox::No, 2, false, 1},   // shown again, then cancelled
        {false, QMessageBox::NoButton, 1, true, 0},
    };
    for (const Case& c : cases) {
        int dialogs = 0;
        int questions = 0;
        QString question;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (!window->isVisible())
                    continue;
                if (auto* box = qobject_cast<QMessageBox*>(window)) {
                    ++questions;
                    question = box->text();
                    box->button(c.answer)->click();
                    return;
                }
            }
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(window);
                if (!dialog || !dialog->isVisible() || dialog->findChild<QMessageBox*>())
                    continue;
                if (++dialogs > 1) {
                    dialog->reject();
                    return;
                }
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("MyTake"));
                static_cast<QDialog*>(dialog)->accept();   // the dialog's own accept, as the Save button
                return;
            }
        });
        driver.start(10);
        FileDialogRequest request;
        request.mode = FileDialogRequest::Mode::Save;
        request.title = QStringLiteral("Save Record File");
        request.filter = QStringLiteral("Setup(*.GRH)|*.GRH|");
        request.initialDir = folder.path();
        request.defaultExtension = QStringLiteral("GRH");
        request.overwritePrompt = c.prompt;
        QtUiService service;
        const std::optional<QString> chosen = service.fileDialog(request);
        driver.stop();
        EXPECT_EQ(dialogs, c.dialogsShown) << c.prompt << c.answer;
        EXPECT_EQ(questions, c.questions) << c.prompt << c.answer;
        if (c.questions > 0)
            EXPECT_TRUE(question.startsWith(QStringLiteral("mytake.grh already exists."))) << question.toStdString();
        EXPECT_EQ(chosen, c.chosen ? std::optional(folder.filePath(QStringLiteral("MyTake.GRH"))) : std::nullopt);
    }
}

TEST(PlatformMessageBoxes, LibraryMessagesGoThroughTheService)
{
    ScriptedUi script;
    installPlatformMessageBoxes();
    script.answerMessage(MsgResult::No);
    EXPECT_EQ(korvane_message_box("Driver:\nis installed", "Tavlink32",
                                  KORVANE_MB_YESNO | KORVANE_MB_ICONQUESTION),
              KORVANE_IDNO);
    EXPECT_EQ(korvane_message_box("Stop", "Tavlink32", KORVANE_MB_OK | KORVANE_MB_ICONSTOP), KORVANE_IDOK);
    removePlatformMessageBoxes();
    ASSERT_EQ(script.messages().size(), 2u);
    EXPECT_EQ(script.messages()[0].text, "Driver:\nis installed");
    EXPECT_EQ(script.messages()[0].title, "Tavlink32");
    EXPECT_EQ(script.messages()[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(script.messages()[0].icon, MsgIcon::Question);
    EXPECT_EQ(script.messages()[1].icon, MsgIcon::Critical);
}
