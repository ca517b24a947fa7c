// The main window: what every menu entry, tool-bar button and status panel
// opens, the bars as designed, the axis, tuning and toggle rules, closing,
// and the command enabling of the display refresh.
#include "shell_fixture.h"

#include "shell/forms/device_commands.h"
#include "support/counting_stand_ins.h"
#include "shell/windows/command_rules.h"
#include "shell/core/user_settings.h"
#include "shell/ui/child_window.h"
#include "shell/windows/status_panel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <vector>

using namespace korvane::shell;
using korvane::test::ShellTest;
using namespace korvane::test;

namespace {

// Puts a counting set of device commands in place of real ones, so a test can tell how often Send
// and Actualize were carried out without any device communication.
class MainWindowTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        installDeviceCommands(&commands);
    }
    void TearDown() override
    {
        // The installed pointer leads to a member of this fixture, so it is withdrawn before the
        // fixture is destroyed.
        installDeviceCommands(nullptr);
        ShellTest::TearDown();
    }
    // Sends a mouse press straight to the panel, with no release after it. Panels therefore have
    // to react to the press itself.
    void clickPanel(MainFrm& w, const char* key)
    {
        StatusPanel* p = w.panel(key);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), p->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(p, &press);
    }
    CountingDeviceCommands commands;
};

struct OpensCase {
    const char* trigger;   // menu entry name, or "tool:" and a button key, or "panel:" and a panel key
    FormId form;
    // True when the window sits in a frame of the main window's MDI area, false when it is a
    // window of its own.
    bool child;
};

} // namespace

TEST_F(MainWindowTest, EveryCommandOpensItsWindow)
{
    // Without axes the axis entry would open nothing, so the model gets some before the table
    // runs.
    model().WorkspaceModul.AxesNum = 3;
    const OpensCase cases[] = {
        {"ViewDialogs(0)", FormId::VOKComFrm, true},
        {"NerxModuleMnu(0)", FormId::NerxModuleFrm, true},
        {"NerxModuleMnu(1)", FormId::DIFrm, true},
        {"NerxModuleMnu(2)", FormId::DOFrm, true},
        {"Axis(0)", FormId::NerxAxesFrm, true},
        {"MsgRecMnu(0)", FormId::RecGraphicFrm, true},
        {"ViewDialogs(4)", FormId::UserValueFrm, true},
        {"ComSetup", FormId::ComFrm, true},
        {"OPMODE", FormId::OPModeFrm, true},
        {"SDOErrors", FormId::ErrorFrm, false},
        {"VOKStartup", FormId::VOKStartupFrm, true},
        {"tool:Com", FormId::VOKComFrm, true},
        {"tool:Modul", FormId::NerxModuleFrm, true},
        {"tool:MsgRec", FormId::RecGraphicFrm, true},
        {"tool:User", FormId::UserValueFrm, true},
        {"panel:Baudrate", FormId::ComFrm, true},
        {"panel:OPMODE", FormId::OPModeFrm, true},
        {"panel:Errors", FormId::ErrorFrm, false},
    };
    for (const OpensCase& c : cases) {
        SCOPED_TRACE(c.trigger);
        // Each case gets a new main window, destroyed at the end of the round. A window found
        // afterwards was thus opened by this trigger and not by an earlier one.
        MainFrm& w = mainWindow();
        const QString trigger = QString::fromLatin1(c.trigger);
        // The prefix selects the kind of control and is cut off before the lookup: 5 characters
        // for "tool:" and 6 for "panel:". Anything else is the name of a menu entry.
        if (trigger.startsWith("tool:"))
            w.toolButton(trigger.mid(5))->trigger();
        else if (trigger.startsWith("panel:"))
            clickPanel(w, c.trigger + 6);
        else
            w.menuEntry(trigger)->trigger();
        SubsystemForm* f = w.form(c.form);
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->Active());
        EXPECT_TRUE(f->widget()->isVisible());
        EXPECT_EQ(qobject_cast<QMdiSubWindow*>(f->widget()->parentWidget()) != nullptr, c.child);
        MainFrm::destroyInstance();
    }
}

TEST_F(MainWindowTest, ModalWindowsHelpAndDeviceCommands)
{
    // The path leads nowhere on purpose: the attempt to open it is still recorded, and the failure
    // has to be reported to the user.
    MainFrm::setHelpFile("/nonexistent/Help/Korvane.html");
    MainFrm& w = mainWindow();
    const std::pair<const char*, const char*> modal[] = {
        {"MsgRecMnu(1)", "RecMsgDefFrm"},
        {"FilePrnheader", "FileHeaderFrm"},
        {"ExtrasOptions", "OptionFrm"},
        {"Info", "AboutFrm"},
    };
    for (const auto& [entry, dialog] : modal) {
        // Clearing the script for each entry makes the count of exactly one dialog belong to that
        // entry.
        script.clear();
        w.menuEntry(entry)->trigger();
        const auto dialogs = script.interactions(Interaction::Kind::Dialog);
        ASSERT_EQ(dialogs.size(), 1u) << entry;
        EXPECT_EQ(dialogs[0].dialogName, dialog);
    }

    script.clear();
    w.menuEntry("InfoHelp")->trigger();
    w.toolButton("Help")->trigger();
    const auto help = script.interactions(Interaction::Kind::OpenFile);
    ASSERT_EQ(help.size(), 2u);
    EXPECT_EQ(help[0].openedFile, "/nonexistent/Help/Korvane.html");
    ASSERT_EQ(script.messages().size(), 2u);   // a missing help file is reported
    EXPECT_TRUE(script.messages()[0].text.contains("/nonexistent/Help/Korvane.html"));

    // Send and Actualize are disabled while offline. The flag alone changes nothing on the
    // controls until the refresh has run.
    shared().Online = true;
    w.RefreshMonitor();
    w.menuEntry("Update(0)")->trigger();
    w.toolButton("Send")->trigger();
    w.menuEntry("Update(1)")->trigger();
    w.toolButton("Actualize")->trigger();
    // Menu entry and tool button were each triggered once, so both ways must lead to the same
    // command: 1 + 1 = 2.
    EXPECT_EQ(commands.sendCount, 2);
    EXPECT_EQ(commands.actualizeCount, 2);

    w.menuEntry("Update(2)")->trigger();
    auto* com = dynamic_cast<CountingComForm*>(w.form(FormId::VOKComFrm));
    ASSERT_NE(com, nullptr);
    EXPECT_EQ(com->searches, std::vector<bool>{true});
    EXPECT_EQ(commands.actualizeCount, 3);   // option 0x20 set: actualized after the search
    // With the option bits cleared, Receive still searches, as the second note shows, but the
    // actualize count stays at 3.
    shared().Settings.OptionMasks.OptionFlags = 0;
    w.toolButton("Receive")->trigger();
    EXPECT_EQ(com->searches, (std::vector<bool>{true, true}));
    EXPECT_EQ(commands.actualizeCount, 3);
}

TEST_F(MainWindowTest, PrintEntryStaysDisabledWhileTheButtonOpensThePrintWindow)
{
    MainFrm& w = mainWindow();
    EXPECT_FALSE(w.menuEntry("Print")->isEnabled());
    w.RefreshMonitor();
    EXPECT_FALSE(w.menuEntry("Print")->isEnabled());
    // The button is an action of its own and does not share the disabled state of the menu entry,
    // so it opens the print window regardless.
    w.toolButton("Print")->trigger();
    EXPECT_TRUE(PrintFrm::instance().isVisible());
}

TEST_F(MainWindowTest, MenusCarryTheirCaptionsAndShortcuts)
{
    MainFrm& w = mainWindow();
    // Each row holds the entry's lookup name, its caption with the access key mark, and its
    // shortcut.
    const std::tuple<const char*, const char*, const char*> entries[] = {
        {"FileNew", "&New", "Ctrl+N"}, {"FileLoad", "&Load...", "Ctrl+L"}, {"FileSave", "&Save...", "Ctrl+S"},
        {"FilePrnheader", "&File header...", "Ctrl+R"}, {"Print", "&Print...", "Ctrl+P"}, {"FileExit", "E&xit", ""},
        {"EditCopy", "&Copy", ""}, {"EditPaste", "&Paste", ""},
        {"ViewDialogs(0)", "VOK-&Communication", "F11"}, {"ViewDialogs(1)", "Nerx-&Module", ""},
        {"NerxModuleMnu(0)", "&Module", "F12"}, {"NerxModuleMnu(1)", "Digital &Inputs", ""},
        {"NerxModuleMnu(2)", "Digital &Outputs", ""}, {"ViewDialogs(2)", "Nerx-&Axes", ""},
        {"Axis(0)", "Axis 1", "F2"}, {"Axis(1)", "Axis 2", "F3"}, {"Axis(2)", "Axis 3", "F4"},
        {"ViewDialogs(3)", "&Records", ""}, {"MsgRecMnu(0)", "&Message Recorder", ""},
        {"MsgRecMnu(1)", "Record message &definition", ""}, {"ViewDialogs(4)", "&User defined values", "Ctrl+U"},
        {"ViewDialogs(5)", "&Tuning", ""}, {"TuningAxis(0)", "Axis &1", ""}, {"TuningAxis(2)", "Axis &3", ""},
        {"ViewToolbar", "&Toolbar", "Ctrl+T"}, {"ViewStatusbar", "&Statusbar", "Ctrl+B"},
        {"Update(0)", "&Send", "F5"}, {"Update(1)", "&Actualize", "F6"}, {"Update(2)", "&Receive", "F7"},
        {"ComSetup", "&Communication Setup...", "Ctrl+F2"}, {"OPMODE", "Operational &Mode...", "Ctrl+F3"},
        {"ExtraTransfer", "&Transfer (Up/Down)...", "Ctrl+F4"}, {"SDOErrors", "&Show Internal Errors...", "Ctrl+F5"},
        {"VOKStartup", "VOK-St&artup...", "Ctrl+F12"}, {"ExtrasOptions", "&Options...", "Ctrl+O"},
        {"Info", "&Info", "Ctrl+I"}, {"InfoHelp", "&Help", "Ctrl+H"},
    };
    for (const auto& [name, caption, shortcut] : entries) {
        QAction* a = w.menuEntry(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->text(), caption) << name;
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(shortcut))) << name;
    }
    QStringList menus;
    for (QAction* a : w.menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&View", "&Update", "E&xtras", "&?"}));
    // The four entries for recent files exist from the start, even though no file has been opened
    // yet.
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(w.menuEntry(QStringLiteral("Files(%1)").arg(i)), nullptr);
}

TEST_F(MainWindowTest, ToolbarAndStatusbarAsDesigned)
{
    MainFrm& w = mainWindow();
    QStringList order;
    // Separators become bars so that the grouping is compared along with the order. Buttons are
    // listed by key, because key and caption can differ, as with Modul and "Module".
    for (QAction* a : w.findChild<QToolBar*>("MainToolbar")->actions())
        order << (a->isSeparator() ? QStringLiteral("|") : a->property("key").toString());
    EXPECT_EQ(order, (QStringList{"New", "Load", "Save", "Print", "|", "Com", "Modul", "Axis", "Tuning", "MsgRec",
                                  "User", "|", "Send", "Receive", "Actualize", "Transfer", "|", "Help"}));
    EXPECT_EQ(w.toolButton("Modul")->text(), "Module");
    EXPECT_EQ(w.toolButton("MsgRec")->text(), "Record");
    EXPECT_EQ(w.toolButton("Load")->property("image").toString(), "Open");
    EXPECT_EQ(w.toolButton("Receive")->property("image").toString(), "UpdateActualize");
    EXPECT_EQ(w.toolButton("Transfer")->toolTip(), "Up / Download files");
    EXPECT_EQ(w.dropDownButton("Axis")->text(), "Axis 1");
    EXPECT_EQ(w.dropDownButton("Tuning")->text(), "Tuning 1");
    QStringList keys;
    for (QAction* a : w.dropDownButton("Tuning")->menu()->actions())
        keys << a->objectName() + "=" + a->text();
    EXPECT_EQ(keys, (QStringList{"Axis1=Axis 1", "Axis2=Axis 2", "Axis3=Axis 3"}));

    QStringList panels;
    for (StatusPanel* p : w.statusBar()->findChildren<StatusPanel*>())
        panels << p->key() + "=" + p->text();
    // Date and Time are still blank since no display refresh has run yet; the refresh timer needs
    // an event loop, which this test does not enter.
    EXPECT_EQ(panels, (QStringList{"Status=Status", "Baudrate=500 kBaud on LPT1", "OPMODE=Op-Mode", "Date=", "Time=",
                                   "Errors=Errors", "DataStatus=Data"}));
    EXPECT_EQ(w.panel("Errors")->picture(), "GreenPoint");
    EXPECT_EQ(w.panel("DataStatus")->picture(), "GreenPoint");
    EXPECT_EQ(w.panel("OPMODE")->toolTip(), "Operationel mode (Click for change)");
    EXPECT_EQ(w.windowTitle(), "Korvane 1.04  -  NoName");
    EXPECT_EQ(w.SavePath, "NoName");
    EXPECT_EQ(w.MainTimer().interval(), 100);
    EXPECT_TRUE(w.MainTimer().isActive());
}

TEST_F(MainWindowTest, BarTogglesFlipAndAreStoredAtUnload)
{
    // The setting has to be stored before the main window is created, as it is read while the
    // window loads. The tool bar has no stored value here and comes up visible.
    SaveSetting("Startup", "MainStatusbar", "0");
    MainFrm& w = mainWindow();
    EXPECT_TRUE(w.menuEntry("ViewToolbar")->isChecked());
    EXPECT_FALSE(w.menuEntry("ViewStatusbar")->isChecked());
    EXPECT_FALSE(w.statusBar()->isVisible());
    w.menuEntry("ViewToolbar")->trigger();
    EXPECT_FALSE(w.menuEntry("ViewToolbar")->isChecked());
    EXPECT_FALSE(w.findChild<QToolBar*>("MainToolbar")->isVisible());
    w.menuEntry("ViewStatusbar")->trigger();
    EXPECT_TRUE(w.statusBar()->isVisible());
    // Slots count from 0 while the stored names count from 1, so slot 0 is written as LastSaved1.
    w.recentFiles.setEntry(0, "/some/where.vok");
    shared().WorkDir = "/work/dir";
    w.menuEntry("FileExit")->trigger();
    EXPECT_TRUE(shared().ExitRequested);
    // The default "x" would come back for a name that was never stored, so each comparison also
    // proves that the unload wrote it. A hidden bar is stored as 0 and a visible one as -1.
    EXPECT_EQ(GetSetting("Startup", "MainToolbar", "x"), "0");
    EXPECT_EQ(GetSetting("Startup", "MainStatusbar", "x"), "-1");
    EXPECT_EQ(GetSetting("Startup", "WorkDir", "x"), "/work/dir");
    EXPECT_EQ(GetSetting("Startup", "LastSaved1", "x"), "/some/where.vok");
    EXPECT_EQ(GetSetting("Startup", "LastSaved4", "x"), "");
}

TEST_F(MainWindowTest, AxisRulesOfMenuAndToolbar)
{
    MainFrm& w = mainWindow();
    model().WorkspaceModul.AxesNum = 2;
    // The entry asks for index 2 while only 0 and 1 exist. The menu falls back to the last axis,
    // so index 1 is selected and the window still opens.
    w.menuEntry("Axis(2)")->trigger();   // limited to the last axis
    auto* axes = dynamic_cast<CountingAxesForm*>(w.form(FormId::NerxAxesFrm));
    ASSERT_NE(axes, nullptr);
    EXPECT_EQ(axes->SelectedAxis, 1);
    EXPECT_TRUE(axes->HasFocus);
    EXPECT_EQ(axes->refreshCount, 1);
    // The menu keeps the page that was shown; only the tool bar goes to the first page, as the
    // count of 1 further down shows.
    EXPECT_EQ(axes->firstPageCount, 0);

    QToolButton* button = w.dropDownButton("Axis");
    // The tool bar does not fall back to the last axis as the menu does. The caption follows the
    // choice, but the window is not refreshed.
    button->menu()->actions()[2]->trigger();   // "Axis3": caption changes, axis 2 is not below 2
    EXPECT_EQ(button->text(), "Axis 3");
    EXPECT_EQ(axes->refreshCount, 1);
    // A click on the button itself repeats the axis in its caption. That is still "Axis 3", out of
    // range with two axes, so the refresh count stays at 1.
    button->click();
    EXPECT_EQ(axes->refreshCount, 1);
    button->menu()->actions()[0]->trigger();
    EXPECT_EQ(button->text(), "Axis 1");
    EXPECT_EQ(axes->SelectedAxis, 0);
    EXPECT_EQ(axes->firstPageCount, 1);
    EXPECT_EQ(axes->refreshCount, 2);

    // With no axes there is no last axis to fall back to, so neither the menu nor the button does
    // anything and the count stays at 2.
    model().WorkspaceModul.AxesNum = 0;
    w.menuEntry("Axis(0)")->trigger();
    button->click();
    EXPECT_EQ(axes->refreshCount, 2);
    w.menuEntry("TuningAxis(1)")->trigger();   // tuning ignores the axes number
    EXPECT_NE(w.tuningWindow(1), nullptr);
}

TEST_F(MainWindowTest, TuningWindowsAreReusedPerAxisAndSetAgain)
{
    MainFrm& w = mainWindow();
    model().WorkspaceAxes[2].Desc = "Spindle";
    shared().Settings.SDOVTimeOut = 0.75;
    w.menuEntry("TuningAxis(2)")->trigger();
    TuningForm* first = w.tuningWindow(2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->AxisTitle, "Axis 3: Spindle");
    EXPECT_DOUBLE_EQ(first->Commtmout, 0.75);
    EXPECT_EQ(first->Axis, 2);
    // The numbers follow the axis: 3 + 2 = 5 for sending and 9 + 2 = 11 for receiving. Axis index
    // 0 gives 3 and 9 at the end of this test.
    EXPECT_EQ(first->TxPDO, 5);
    EXPECT_EQ(first->RxPDO, 11);
    EXPECT_TRUE(first->widget()->isVisible());
    EXPECT_NE(qobject_cast<QMdiSubWindow*>(first->widget()->parentWidget()), nullptr)
        << "a child window inside the main window's frame";

    // The description changes while the window is open, so the new title below shows that a reused
    // window is set up again and not merely brought forward.
    model().WorkspaceAxes[2].Desc = "Table";
    QToolButton* button = w.dropDownButton("Tuning");
    button->menu()->actions()[2]->trigger();
    EXPECT_EQ(button->text(), "Tuning 3");
    EXPECT_EQ(w.tuningWindow(2), first);
    EXPECT_EQ(first->AxisTitle, "Axis 3: Table");
    // The button repeats the axis of its caption, "Tuning 3". It must find the window of index 2
    // again and must not create one for another axis.
    button->click();
    EXPECT_EQ(w.tuningWindow(2), first);
    EXPECT_EQ(w.tuningWindow(0), nullptr);
    w.menuEntry("TuningAxis(0)")->trigger();
    ASSERT_NE(w.tuningWindow(0), nullptr);
    EXPECT_EQ(w.tuningWindow(0)->TxPDO, 3);
    EXPECT_EQ(w.tuningWindow(0)->RxPDO, 9);
}

TEST_F(MainWindowTest, ToggleMinimisesAFocusedWindowAndRestoresIt)
{
    MainFrm& w = mainWindow();
    w.menuEntry("ViewDialogs(4)")->trigger();
    SubsystemForm* user = w.form(FormId::UserValueFrm);
    // The focus flag belongs to the form, while minimising is a state of the MDI frame around it,
    // so the test watches both.
    auto* sub = qobject_cast<QMdiSubWindow*>(user->widget()->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(user->HasFocus);
    EXPECT_FALSE(sub->isMinimized());
    // The second trigger meets a window that is open and focused, and only then does the command
    // minimise it.
    w.menuEntry("ViewDialogs(4)")->trigger();
    EXPECT_TRUE(sub->isMinimized());
    EXPECT_FALSE(user->HasFocus);
    // Menu entry and tool button work on the same window state, so the button restores what the
    // menu minimised.
    w.toolButton("User")->trigger();
    EXPECT_FALSE(sub->isMinimized());
    EXPECT_TRUE(user->HasFocus);
}

TEST_F(MainWindowTest, ClosingAsksAboutChangesAndIsRefusedWhileAutoPhasing)
{
    MainFrm& w = mainWindow();
    // Any axis other than 0 stands for phasing in progress. Closing is then refused silently,
    // before the question about unsaved changes.
    shared().AutoPhaseAxis = 2;
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(script.messages().empty());
    EXPECT_FALSE(shared().ExitRequested);

    shared().AutoPhaseAxis = 0;
    shared().WorkspaceChanged = true;
    script.answerMessage(MsgResult::Cancel);
    EXPECT_FALSE(w.close());
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].title, "Save Workspace?");
    EXPECT_EQ(script.messages()[0].text, "The workspace has been changed.\rWould you like to save it ?");
    EXPECT_EQ(script.messages()[0].buttons, MsgButtons::YesNoCancel);

    script.answerMessage(MsgResult::Yes);
    // Answering yes is not enough to close: a file dialog left without a name means nothing was
    // saved, and closing now would lose the changes.
    script.answerFile(std::nullopt);   // the save is cancelled: the window stays
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(shared().ExitRequested);

    script.answerMessage(MsgResult::No);
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(shared().ExitRequested);
    // Answering no closes the window but does not pretend that the changes were stored.
    EXPECT_TRUE(shared().WorkspaceChanged);   // not saved
}

TEST_F(MainWindowTest, UnchangedWorkspaceClosesWithoutAsking)
{
    MainFrm& w = mainWindow();
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(script.messages().empty());
    EXPECT_TRUE(shared().ExitRequested);
    // The window still exists for the last loop pass and the shutdown.
    EXPECT_EQ(MainFrm::existing(), &w);
    // Nothing is checked after this call; it must simply work on a window that has closed but not
    // been destroyed.
    w.SetStatusText("shutting down");
}

namespace {

// A child window that notes its closing question and its unload, and agrees,
// refuses or fails at the one or the other.
enum class Close { Agrees, Refuses, FailsAsking, FailsUnloading };

// One entry of the closing log. Whole lists of these are compared, so a wrong order shows up as
// well as a missing or additional call.
struct CloseNote {
    QString window;
    bool asked;           // the closing question, else the unload
    // Taken at the moment of the note, which lets the test prove that the other windows unload
    // before the main window does.
    bool exitRequested;   // the main window had already unloaded

    bool operator==(const CloseNote&) const = default;
};
// The test library finds this function through the namespace of its argument, so it has to stay
// beside the type. Failures then show readable text in place of raw bytes.
void PrintTo(const CloseNote& note, std::ostream* os)
{
    *os << note.window.toStdString() << (note.asked ? " asked" : " unloaded")
        << (note.exitRequested ? " after the main window" : "");
}
// One log for all closing forms. It outlives the windows and is not emptied by itself, so a test
// clears it between its phases.
std::vector<CloseNote>& closeNotes()
{
    static std::vector<CloseNote> notes;
    return notes;
}

// Reports through the hooks of the child window class and can change its answer in the middle of a
// test. It shows nothing; what counts is when its two hooks are called.
class ClosingForm : public ChildWindow, public SubsystemForm {
public:
    // The object name is what ends up in the log, so it is taken from the form's identifier to
    // match the expected entries.
    ClosingForm(FormId id, Close how) : how(how) { setObjectName(formName(id)); }
    QWidget* widget() override { return this; }
    bool Active() const override { return loaded(); }
    void Refresh_Form() override {}

    Close how;

protected:
    bool closingQuestion() override
    {
        // The note is written before the failure is thrown, so a window that fails to ask still
        // appears as asked.
        closeNotes().push_back({objectName(), true, shared().ExitRequested});
        if (how == Close::FailsAsking)
            throw std::runtime_error("a question that cannot be shown");
        // Refusing is the only behaviour that says no; a form set to fail at unloading agrees here
        // first.
        return how != Close::Refuses;
    }
    void unloading() override
    {
        // Noted before the throw for the same reason: the attempt to unload counts even when it
        // fails.
        closeNotes().push_back({objectName(), false, shared().ExitRequested});
        if (how == Close::FailsUnloading)
            throw std::runtime_error("a layout that cannot be stored");
    }
};

} // namespace

// Closing asks every open window first and unloads them only when none
// refuses; a window whose question or unload fails is passed over.
TEST_F(MainWindowTest, ClosingAsksEveryOpenWindowFirstAndARefusalKeepsThemAllOpen)
{
    struct Case {
        FormId id;
        Close how;
    };
    // In the order the main window holds them.
    const Case cases[] = {
        {FormId::VOKComFrm, Close::FailsAsking},     // child window
        {FormId::NerxModuleFrm, Close::Agrees},      // child window
        {FormId::UserValueFrm, Close::Refuses},      // child window
        {FormId::DOFrm, Close::Agrees},              // child window, minimised
        {FormId::ErrorFrm, Close::FailsUnloading},   // window of its own
        {FormId::OPModeFrm, Close::Agrees},          // child window
    };
    // Factories are kept outside the test, so they are put back by a destructor. It runs at every
    // exit, also when a failed assertion leaves the test early.
    struct FactoriesBack {
        ~FactoriesBack()
        {
            for (FormId id : {FormId::ErrorFrm, FormId::OPModeFrm})
                installFormFactory(id, {});
            installCountingStandIns();
        }
    } factoriesBack;
    for (const Case& c : cases)
        installFormFactory(c.id, [c] { return std::make_unique<ClosingForm>(c.id, c.how); });
    // This form is left out of the table because it is closed before the main window and must not
    // appear in the expected notes.
    installFormFactory(FormId::DIFrm, [] { return std::make_unique<ClosingForm>(FormId::DIFrm, Close::Agrees); });

    MainFrm& w = mainWindow();
    for (const Case& c : cases)
        w.ShowForm(c.id, true);
    // A minimised window is still open and must be asked like the others.
    qobject_cast<QMdiSubWindow*>(w.form(FormId::DOFrm)->widget()->parentWidget())->showMinimized();
    // The tuning and print windows are not closing forms and leave no notes; their state is
    // checked directly after each attempt to close.
    w.menuEntry("TuningAxis(1)")->trigger();
    w.toolButton("Print")->trigger();
    w.ShowForm(FormId::DIFrm, true);
    w.form(FormId::DIFrm)->widget()->close();   // closed before: neither asked nor unloaded again
    // Closing this one window by itself gives one question and one unload, hence 2 notes. They are
    // cleared so that only the main window's closing is recorded from here on.
    ASSERT_EQ(closeNotes().size(), 2u);
    closeNotes().clear();
    // Builds the expected notes for the first windows of the table. The last field is false for
    // unloads too, because every child must unload while the main window is still loaded.
    const auto notes = [&](bool asked, size_t count) {
        std::vector<CloseNote> out;
        for (size_t i = 0; i < count; ++i)
            out.push_back({formName(cases[i].id), asked, false});
        return out;
    };

    // The refusal ends the asking; nothing unloads and the program runs on.
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(shared().ExitRequested);
    // The first window fails to ask and is passed over, the second agrees and the third refuses.
    // The asking stops there, so the other three leave no note.
    EXPECT_EQ(closeNotes(), notes(true, 3));
    for (const Case& c : cases) {
        QWidget* window = w.form(c.id)->widget();
        // A child window is shown through its MDI frame, so the frame is tested for visibility.
        // The error window has no such frame and is tested itself.
        auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        EXPECT_TRUE(w.form(c.id)->Active()) << formName(c.id);
        EXPECT_TRUE(frame ? frame->isVisible() : window->isVisible()) << formName(c.id);
    }
    EXPECT_TRUE(w.tuningWindow(1)->Active());
    EXPECT_TRUE(PrintFrm::instance().isVisible());
    // The default coming back means that nothing was stored, so the print window had not unloaded
    // when the closing was refused.
    EXPECT_EQ(GetSetting("Startup", "PrnFrm1", "unset"), "unset");
    EXPECT_EQ(GetSetting("Startup", "MainToolbar", "unset"), "unset") << "the main window did not unload";

    // With the refusing window agreeing all are asked, then all unload.
    dynamic_cast<ClosingForm&>(*w.form(FormId::UserValueFrm)).how = Close::Agrees;
    closeNotes().clear();
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(shared().ExitRequested);
    // Six questions come first and then six unloads, 12 notes in all. A window unloaded before the
    // last question would break this order.
    std::vector<CloseNote> expected = notes(true, std::size(cases));
    for (const CloseNote& unloaded : notes(false, std::size(cases)))
        expected.push_back(unloaded);
    EXPECT_EQ(closeNotes(), expected);
    // The window whose unload fails remains active, yet it stops neither the windows after it nor
    // the main window.
    for (const Case& c : cases)
        EXPECT_EQ(w.form(c.id)->Active(), c.how == Close::FailsUnloading) << formName(c.id);
    EXPECT_FALSE(w.tuningWindow(1)->Active());
    EXPECT_FALSE(PrintFrm::instance().isVisible());
    // The print window's unload stored its choices.
    EXPECT_EQ(GetSetting("Startup", "PrnFrm1", "unset"), "1");
}

TEST_F(MainWindowTest, DisplayRefreshEnablesTheDeviceCommands)
{
    MainFrm& w = mainWindow();
    struct Case {
        bool online;
        int profile;
        bool sendActualize;
        bool deviceWindows;
    };
    // The send flag follows the online state alone. The device windows are blocked only when
    // online with profile 0; offline, the same profile blocks nothing, so a workspace can be
    // edited without a device.
    const Case cases[] = {
        {false, 0, false, true},
        {false, 100, false, true},
        {true, 100, true, true},
        {true, 101, true, true},
        {true, 0, true, false},   // a device of an unsupported type online
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.online << " " << c.profile);
        shared().Online = c.online;
        shared().DeviceProfile = c.profile;
        w.RefreshMonitor();
        for (const char* key : {"Send", "Actualize"})
            EXPECT_EQ(w.toolButton(key)->isEnabled(), c.sendActualize) << key;
        EXPECT_EQ(w.menuEntry("Update(0)")->isEnabled(), c.sendActualize);
        EXPECT_EQ(w.menuEntry("Update(1)")->isEnabled(), c.sendActualize);
        EXPECT_TRUE(w.menuEntry("Update(2)")->isEnabled());
        EXPECT_TRUE(w.toolButton("Receive")->isEnabled());
        for (const char* key : {"Axis", "Tuning", "Modul"})
            EXPECT_EQ(w.toolButton(key)->isEnabled(), c.deviceWindows) << key;
        // The axis button with its drop-down menu is a widget apart from the action of the same
        // key, so both are checked.
        EXPECT_EQ(w.dropDownButton("Axis")->isEnabled(), c.deviceWindows);
        for (const char* name : {"ViewDialogs(1)", "ViewDialogs(2)", "ViewDialogs(5)", "VOKStartup"})
            EXPECT_EQ(w.menuEntry(name)->isEnabled(), c.deviceWindows) << name;
        for (const char* name : {"ViewDialogs(0)", "ViewDialogs(3)", "ViewDialogs(4)"})
            EXPECT_TRUE(w.menuEntry(name)->isEnabled()) << name << " is not a device command";
    }
    EXPECT_FALSE(w.panel("Date")->text().isEmpty());
    EXPECT_FALSE(w.panel("Time")->text().isEmpty());
}

TEST_F(MainWindowTest, TransferCommandFollowsOnlineAndTheOption)
{
    MainFrm& w = mainWindow();
    EXPECT_FALSE(w.menuEntry("ExtraTransfer")->isEnabled());   // offline at load
    shared().Online = true;
    w.EnableOnlineCommands();
    EXPECT_TRUE(w.menuEntry("ExtraTransfer")->isEnabled());
    EXPECT_TRUE(w.toolButton("Transfer")->isEnabled());
    w.toolButton("Transfer")->trigger();
    auto* transfer = dynamic_cast<CountingTransferForm*>(w.form(FormId::TransferFrm));
    ASSERT_NE(transfer, nullptr);
    EXPECT_TRUE(transfer->Active());
    w.EnableOnlineCommands();
    // Opening the window does not count by itself; the call made while it was open gives the 1.
    EXPECT_EQ(transfer->recountCount, 1);

    // 0xFE clears only the lowest bit, so the other options stay on. The program is still online
    // here, which leaves the option as the sole reason for disabling the command.
    shared().Settings.OptionMasks.OptionFlags = 0xFE;   // standard transfer off
    w.RefreshMonitor();
    EXPECT_FALSE(w.menuEntry("ExtraTransfer")->isEnabled());
    EXPECT_FALSE(w.toolButton("Transfer")->isEnabled());
    EXPECT_FALSE(transfer->Active());   // an open transfer window closes

    // The change button of the communication setup follows profile and option 0x04.
    w.menuEntry("ComSetup")->trigger();
    auto* setup = dynamic_cast<CountingComSetupForm*>(w.form(FormId::ComFrm));
    ASSERT_NE(setup, nullptr);
    shared().DeviceProfile = 100;
    w.EnableOnlineCommands();
    EXPECT_TRUE(setup->changeParamEnabled);
    // 0xFB is 1111 1011 in binary, which is every bit of the byte except 0x04. The profile is
    // unchanged, so the option alone takes the button away.
    shared().Settings.OptionMasks.OptionFlags = 0xFB;
    w.EnableOnlineCommands();
    EXPECT_FALSE(setup->changeParamEnabled);
}

TEST_F(MainWindowTest, MasksShowButtonsAndPanels)
{
    MainFrm& w = mainWindow();
    auto& masks = shared().Settings.OptionMasks;
    // An empty mask hides every button that has a bit in it. Tuning has no bit and therefore stays
    // visible whatever the mask says.
    masks.ToolbarMask = 0;
    w.ShowToolbarButtons();
    for (const char* key : kToolbarMaskKeys)
        EXPECT_FALSE(w.toolButton(key)->isVisible()) << key;
    EXPECT_TRUE(w.toolButton("Tuning")->isVisible());

    // All bits except number 7 are set, which hides the record button alone. The neighbouring User
    // button would vanish too if the bits were assigned one place off.
    masks.ToolbarMask = ~(1 << 7);
    w.ShowToolbarButtons();
    EXPECT_FALSE(w.toolButton("MsgRec")->isVisible());
    EXPECT_TRUE(w.toolButton("User")->isVisible());
    EXPECT_TRUE(w.toolButton("Tuning")->isVisible());

    // 0x41 is 100 0001 in binary, so bits 0 and 6 are set. They belong to the first and the last
    // of the seven panels.
    masks.StatusbarMask = 0x41;
    w.ShowStatusbarPanels();
    for (const char* key : kStatusPanelKeys) {
        const bool shown = QString(key) == "Status" || QString(key) == "DataStatus";
        EXPECT_EQ(w.panel(key)->isVisible(), shown) << key;
    }
}

TEST_F(MainWindowTest, MouseOverTheFreeAreaClearsTheStatusText)
{
    MainFrm& w = mainWindow();
    w.SetStatusText("Show System Info if access possible");
    // The free area is the viewport of the MDI area, and mouse events arrive there. No button is
    // held, as only the movement should clear the text.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), w.mdiArea()->viewport()->mapToGlobal(QPointF(5, 5)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w.mdiArea()->viewport(), &move);
    EXPECT_EQ(w.panel("Status")->text(), "");
    for (const char* key : {"Status", "Date", "Time", "DataStatus"})
        clickPanel(w, key);   // these panels open nothing
    EXPECT_TRUE(script.interactions().empty());
    // Forms are created on demand, so a null for each identifier proves that none of the clicks
    // opened a window, not even a hidden one.
    for (int id = 0; id < kFormIdCount; ++id)
        EXPECT_EQ(w.form(static_cast<FormId>(id)), nullptr);
}

TEST_F(MainWindowTest, ComSetupOpensOnlyWhileItsWindowIsEnabled)
{
    MainFrm& w = mainWindow();
    w.menuEntry("ComSetup")->trigger();
    SubsystemForm* setup = w.form(FormId::ComFrm);
    // The form exists already but is closed and disabled. The command must respect that state and
    // not show the window again.
    setup->widget()->close();
    setup->widget()->setEnabled(false);
    w.menuEntry("ComSetup")->trigger();
    EXPECT_FALSE(setup->widget()->isVisible());
}

TEST(CommandRules, AxisAndCaptionRules)
{
    // Index 2 with two axes falls back to index 1 for the menu, whereas the tool bar rule below
    // gives no axis for the same numbers.
    EXPECT_EQ(menuAxisTarget(2, 2), 1);
    EXPECT_EQ(menuAxisTarget(0, 3), 0);
    EXPECT_EQ(menuAxisTarget(1, 0), std::nullopt);
    EXPECT_EQ(toolbarAxisTarget(2, 2), std::nullopt);
    EXPECT_EQ(toolbarAxisTarget(1, 2), 1);
    // Captions and menu keys count from 1 and the result from 0. Numbers outside the three axes,
    // such as 4 or 0, give no axis.
    EXPECT_EQ(axisOfCaption("Tuning 2", "Tuning "), 1);
    EXPECT_EQ(axisOfCaption("Axis 4", "Axis "), std::nullopt);
    EXPECT_EQ(axisOfMenuKey("Axis3"), 2);
    EXPECT_EQ(axisOfMenuKey("Axis0"), std::nullopt);
    EXPECT_EQ(tuningWindowTitle(0, "X"), "Axis 1: X");
    EXPECT_EQ(baudratePanelText(500, 0), "500 kBaud on LPT1");
    // The port also counts from 0, so port 3 is shown as LPT4.
    EXPECT_EQ(baudratePanelText(125, 3), "125 kBaud on LPT4");
    // The two calls differ only in the first argument, so that one decides between minimising and
    // leaving the window up.
    EXPECT_TRUE(toggleWindow(true, true).minimise);
    EXPECT_FALSE(toggleWindow(false, true).minimise);
    EXPECT_TRUE(toggleWindow(true, false).hasFocus);
}

namespace {

// A text box as Qt's are under X11: it claims its editing keys before the
// menus see them, Ctrl+U among them (it empties the box).
class X11TextBox : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // Accepting this event tells Qt that the widget wants the key for itself; it then arrives as
    // an ordinary key press and no shortcut runs. The box claims every key pressed with Ctrl
    // alone.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride
            && static_cast<QKeyEvent*>(event)->modifiers() == Qt::ControlModifier) {
            event->accept();
            return true;
        }
        return QLineEdit::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Emptying the box makes a wrongly delivered Ctrl+U visible: the text would be gone.
        if (event->key() == Qt::Key_U && event->modifiers() == Qt::ControlModifier)
            clear();
        else
            QLineEdit::keyPressEvent(event);
    }
};

} // namespace

TEST_F(MainWindowTest, AMenuShortcutReachesTheMenuFromATextBox)
{
    MainFrm& w = mainWindow();
    w.show();
    auto* box = new X11TextBox(QStringLiteral("Line 3, cabinet 2"));
    w.mdiArea()->addSubWindow(box)->show();
    w.activateWindow();
    // Focus and shortcuts work only in an active window, and activation can take a while, so the
    // test waits and stops if it does not happen.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    box->setFocus();
    // Places the cursor behind the text without selecting it, so that the letter typed later is
    // added and does not replace anything.
    box->end(false);

    // Ctrl+U is the view menu's; an editing key a Windows text box has stays
    // the box's even when a menu entry carries it too.
    QAction* userValues = w.menuEntry(MenuUserValues);
    QAction* fileNew = w.menuEntry(MenuFileNew);
    // Gives a menu entry the undo key on purpose, so that box and menu compete for it.
    fileNew->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    int userValueRuns = 0, fileNewRuns = 0;
    QObject::connect(userValues, &QAction::triggered, [&] { ++userValueRuns; });
    QObject::connect(fileNew, &QAction::triggered, [&] { ++fileNewRuns; });

    QTest::keyClick(box, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(userValueRuns, 1);
    // The unchanged text shows that the box did not handle the key as well, which would have
    // cleared it.
    EXPECT_EQ(box->text(), "Line 3, cabinet 2");

    // The shortcut above ran its command, which may have moved the focus to another window, so the
    // box takes it back before typing.
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("x"));
    // Undo removes the typed letter, so the original text proves that the box received the key,
    // and a count of 0 that the menu did not.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(fileNewRuns, 0);
    EXPECT_EQ(box->text(), "Line 3, cabinet 2");
}
