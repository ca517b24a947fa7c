// File > New and File > Load while a window of the composed program drives
// an axis of the simulated module: the windows that drive it close first
// through their own closing steps, after the save question; a Cancel leaves
// the workspace, the windows and the drive as they were. Both commands are
// refused while an axis auto-phases.
#include "driven_axis_fixture.h"

#include "axes/windows/axes_window.h"
#include "shell/core/workspace_file.h"
#include "shell/windows/main_window.h"
#include "startup_tuning/startup_pdo_cycle.h"

#include <QDir>
#include <QTabWidget>

#include <ostream>
#include <string>

namespace korvane::test {
namespace {

using namespace std::chrono_literals;
using shell::MsgResult;
using startup_tuning::TorqueLimitValue;
using startup_tuning::VelocitySetValue;
using startup_tuning::VOKStartupFrm;

// The SavePath the tests expect while the workspace belongs to no file: before a Load, and after a
// New.
const QString kNoName = QStringLiteral("NoName");

// The roads by which the user replaces the workspace.
enum class Road { NewMenu, NewButton, LoadMenu, LoadButton, LoadRecentEntry };

// The names also become part of the test names, where GoogleTest accepts only letters, digits and
// underscores, so they hold no spaces and must stay distinct.
std::string roadName(Road road)
{
    switch (road) {
    case Road::NewMenu: return "NewMenu";
    case Road::NewButton: return "NewButton";
    case Road::LoadMenu: return "LoadMenu";
    case Road::LoadButton: return "LoadButton";
    case Road::LoadRecentEntry: return "LoadRecentEntry";
    }
    return {};
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Road;
// failures then show the road's name instead of a number.
void PrintTo(Road road, std::ostream* os) { *os << roadName(road); }

// Whatever is not one of the New roads counts as a Load, so a further New road has to be excluded
// here too, or the tests would expect a file path after it.
bool loads(Road road) { return road != Road::NewMenu && road != Road::NewButton; }

class WorkspaceUnderDriveTest : public DrivenAxisTest {
protected:
    // Returns a reference into the live model, so assigning through it changes the workspace
    // itself; otherWorkspace() relies on that to fill the setting and to put it back.
    shell::StartupAxisSetting& startupSetting() { return shell::model().StartupSettings.at(kAxis); }

    // A saved workspace whose axis 1 starts up at 1500 rpm with a torque limit of 100 %.
    QString otherWorkspace()
    {
        const QString folder = QString::fromStdString((env.root() / "Other").string());
        QDir().mkpath(folder);
        // WriteWorkspaceFile() is given only a path and saves the model as it stands, so the model
        // takes on the other values for a moment and this copy keeps the test's own.
        const shell::StartupAxisSetting kept = startupSetting();
        startupSetting().Mode = startup_tuning::VelocityMode;
        startupSetting().Values[VelocitySetValue] = 1500;
        // The limit is held in steps of 0.1 %: 1000 stands for 100 %, and the 200 checked further
        // down for 20 %.
        startupSetting().Values[TorqueLimitValue] = 1000;
        const QString path = folder + QStringLiteral("/Other.vok");
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and
        // this function returns the path.
        EXPECT_TRUE(shell::WriteWorkspaceFile(path).ok);
        // From here on 1500 and 1000 exist only in the file, so finding 1500 in the model later
        // proves that the file was loaded.
        startupSetting() = kept;
        return path;
    }
    // The command by `road`, with nothing scripted.
    void trigger(Road road)
    {
        switch (road) {
        case Road::NewMenu: window->menuEntry(shell::MenuFileNew)->trigger(); break;
        case Road::NewButton: window->toolButton(QStringLiteral("New"))->trigger(); break;
        case Road::LoadMenu: window->menuEntry(shell::MenuFileLoad)->trigger(); break;
        case Road::LoadButton: window->toolButton(QStringLiteral("Load"))->trigger(); break;
        case Road::LoadRecentEntry: window->menuEntry(QStringLiteral("Files(0)"))->trigger(); break;
        }
    }
    // The command by `road`; a Load takes `file`, chosen in the file dialog or as the recent entry.
    void replaceWorkspace(Road road, const QString& file)
    {
        // Only these two roads open the file dialog. An answer scripted for another road would
        // stay unused and fail the allAnswersUsed() check.
        if (road == Road::LoadMenu || road == Road::LoadButton)
            ui.answerFile(file);
        setRecentEntry(file);
        trigger(road);
    }
    void setRecentEntry(const QString& file)
    {
        window->recentFiles.setEntry(0, file);
        window->ShowRecentFiles();
    }
};

class StartupWindowRoadTest : public WorkspaceUnderDriveTest, public testing::WithParamInterface<Road> {};

TEST_P(StartupWindowRoadTest, CancelKeepsTheWorkspaceAndTheDriveAndOkSwitchesTheAxisOffFirst)
{
    const Road road = GetParam();
    // Written before the window opens, since it overwrites the start-up setting for a moment; the
    // values typed in the window come afterwards.
    const QString file = otherWorkspace();
    VOKStartupFrm& w = axisOnInStartupWindow();
    // Without unsaved changes the save question would not come, and the No scripted for it would
    // go to the start-up window's question.
    ASSERT_TRUE(shell::shared().WorkspaceChanged) << "the typed values";
    const std::vector<QString> questions{QStringLiteral("Save Workspace ?"), QStringLiteral("Close Startup window")};

    // No to saving, Cancel at the start-up window: nothing changes.
    chain->clearWire();
    ui.clear();
    // Answers are used up in the order they are scripted: No goes to the save question, the next
    // one to the closing of the start-up window.
    ui.answerMessage(MsgResult::No);
    ui.answerMessage(MsgResult::Cancel);
    replaceWorkspace(road, file);
    EXPECT_EQ(messageTitles(), questions);
    EXPECT_TRUE(w.Active());
    EXPECT_EQ(w.cycle().axis(kAxis).AxisState, startup_tuning::AxisOn);
    EXPECT_TRUE(w.LoadLevelProtectionChk(kBase)->isChecked());
    EXPECT_EQ(odNumber(kSetIndex, 0x16), -1000) << "protection still off";
    EXPECT_EQ(window->SavePath, kNoName);
    EXPECT_TRUE(shell::shared().WorkspaceChanged);
    // 300 and 200 are the window's own values; 1500 and 1000 would mean that the file had been
    // loaded in spite of the Cancel.
    EXPECT_EQ(startupSetting().Values[VelocitySetValue], 300);
    EXPECT_EQ(startupSetting().Values[TorqueLimitValue], 200);
    // Lets the window's timers run three rounds, so that a disabling command which the cancelled
    // close had only prepared would reach the wire and show up in commands().
    runStartupTimers(*chain, w, 3);
    EXPECT_EQ(commands(), std::vector<Command>{}) << "the drive keeps the window's command";
    EXPECT_EQ(w.cycle().commandFrame()[0] & kEnableBit, kEnableBit);
    EXPECT_TRUE(moduleEnabled());

    // No to saving, OK: the axis is off and its protection back before the workspace is replaced.
    ui.clear();
    ui.answerMessage(MsgResult::No);
    ui.answerMessage(MsgResult::Ok);
    replaceWorkspace(road, file);
    EXPECT_EQ(messageTitles(), questions);
    EXPECT_FALSE(w.Active());
    EXPECT_FALSE(w.isVisible());
    // The wire was last cleared before the cancelled attempt, so this list covers both attempts
    // and its single command belongs to the second.
    EXPECT_EQ(commands(), (std::vector<Command>{{0, 25, 300}})) << "one disabling command, the window's values";
    EXPECT_TRUE(lastReplyShowsTheAxisOff()) << "seen off before the workspace was replaced";
    EXPECT_TRUE(protectionOn());
    EXPECT_EQ(window->SavePath, loads(road) ? file : kNoName);
    EXPECT_FALSE(shell::shared().WorkspaceChanged);
    if (loads(road)) {
        EXPECT_EQ(startupSetting().Values[VelocitySetValue], 1500) << "the file's values in the workspace";
    }
    chain->step(300ms);
    EXPECT_FALSE(moduleEnabled());
    EXPECT_EQ(commands().size(), 1u) << "nothing drives the axis any more";
    EXPECT_TRUE(ui.allAnswersUsed());

    // Closed as by its own close box: its menu entry opens it again.
    window->menuEntry(QStringLiteral("VOKStartup"))->trigger();
    // The reference taken at the start is still used here: closing hides and deactivates the
    // window but must not destroy it.
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.Active());
}

// A new Road has to be added here, in the switches of roadName() and trigger(), and in the list of
// the auto-phasing test.
INSTANTIATE_TEST_SUITE_P(Roads, StartupWindowRoadTest,
                         testing::Values(Road::NewMenu, Road::NewButton, Road::LoadMenu, Road::LoadButton,
                                         Road::LoadRecentEntry),
                         [](const testing::TestParamInfo<Road>& info) { return roadName(info.param); });

TEST_F(WorkspaceUnderDriveTest, NewSendsTheDisableOfATuningWindowThatDrivesTheAxis)
{
    startup_tuning::TuningFrm& w = axisOnInTuningWindow();
    // With nothing to save the save question stays away, so any message title found below would
    // come from the tuning window.
    shell::shared().WorkspaceChanged = false;
    chain->clearWire();
    ui.clear();

    window->menuEntry(shell::MenuFileNew)->trigger();
    QApplication::processEvents();
    // Checked before the chain is stepped again: the module's reply must already be there when the
    // command returns, not arrive during the 50 ms that follow.
    EXPECT_TRUE(lastReplyShowsTheAxisOff()) << "seen off before the workspace was replaced";
    chain->step(50ms);
    EXPECT_EQ(messageTitles(), std::vector<QString>{}) << "the tuning window asks nothing";
    EXPECT_FALSE(w.Active());
    const std::vector<Command> sent = commands();
    ASSERT_EQ(sent.size(), 1u) << "one disable";
    EXPECT_EQ(sent[0].control & kEnableBit, 0);
    // Only the enable bit is dropped; the set value 200 is sent unchanged.
    EXPECT_EQ(sent[0].value, 200) << "the last command without its enable";
    EXPECT_FALSE(moduleEnabled());
    EXPECT_EQ(window->SavePath, kNoName);
}

TEST_F(WorkspaceUnderDriveTest, ATuningWindowClosedAfterTheModuleWentSilentStillSendsItsDisable)
{
    startup_tuning::TuningFrm& w = axisOnInTuningWindow();
    // The module stops answering the poll's presence read: the program no
    // longer counts it as connected, while its process data still arrive.
    setFault(0x1000, 0, {sim::vok::SdoFault::Kind::Silence});
    // At most 20 polls 200 ms apart, 4 s of the chain's time; the loop ends as soon as the module
    // is dropped, and the ASSERT behind it catches a module that never is.
    for (int pass = 0; pass < 20 && shell::shared().DeviceProfile != 0; ++pass) {
        chain->step(200ms);
        monitor::devicePoll().PollDevice(false);
    }
    ASSERT_EQ(shell::shared().DeviceProfile, 0);
    window->RefreshMonitor();
    ASSERT_FALSE(w.CommOK);
    // The state under test: the program regards the module as gone while the drive is still
    // enabled, so the close may not skip the disable just because CommOK is false.
    ASSERT_TRUE(moduleEnabled());
    chain->clearWire();

    w.closeWindow();
    QApplication::processEvents();
    chain->step(50ms);
    const std::vector<Command> sent = commands();
    ASSERT_EQ(sent.size(), 1u) << "one disable";
    EXPECT_EQ(sent[0].control & kEnableBit, 0);
    EXPECT_FALSE(moduleEnabled());
}

TEST_F(WorkspaceUnderDriveTest, NewAndLoadAreRefusedWhileAnAxisAutoPhases)
{
    const QString file = otherWorkspace();
    connectModule();
    window->OpenAxisFromMenu(kAxis);
    auto* axes = dynamic_cast<axes::NerxAxesFrm*>(window->form(shell::FormId::NerxAxesFrm));
    ASSERT_NE(axes, nullptr) << "the axis window is the real one";
    axes->SSTab1()->setCurrentIndex(axes::NerxAxesFrm::AutoPhasingPage);
    axes->AutoPhaseBtn(0)->click();
    ASSERT_EQ(shell::shared().AutoPhaseAxis, kAxis + 1);
    // With unsaved changes, a command that was not refused would ask the save question and leave
    // an entry in ui.interactions().
    shell::shared().WorkspaceChanged = true;
    const std::int32_t node = shell::model().WorkspaceComm.NodeID;
    ui.clear();

    setRecentEntry(file);
    // Uses trigger() instead of replaceWorkspace(), so no file is scripted: a refused Load must
    // not get as far as its dialog.
    for (Road road : {Road::NewMenu, Road::NewButton, Road::LoadMenu, Road::LoadButton, Road::LoadRecentEntry}) {
        SCOPED_TRACE(roadName(road));
        trigger(road);
        EXPECT_TRUE(ui.interactions().empty()) << "nothing asked, no file dialog";
        EXPECT_EQ(window->SavePath, kNoName);
        EXPECT_TRUE(shell::shared().WorkspaceChanged);
        EXPECT_EQ(shell::model().WorkspaceComm.NodeID, node);
        EXPECT_EQ(shell::shared().AutoPhaseAxis, kAxis + 1);
    }
    // One more poll and refresh after the refusals, to show that they disturbed neither the
    // connection nor the running auto-phasing.
    monitor::devicePoll().PollDevice(true);
    window->RefreshMonitor();
    EXPECT_NE(shell::shared().DeviceProfile, 0) << "the module still counts as connected";
    EXPECT_EQ(shell::shared().AutoPhaseAxis, kAxis + 1) << "the run goes on";

    axes->AutoPhaseBtn(1)->click();   // Abort
}

} // namespace
} // namespace korvane::test
