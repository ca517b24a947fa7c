// The switch-off of a driven axis in the composed program over the
// simulated module: on the roads that ask, an axis whose reply does not show
// it off is asked about (Retry, Ignore, Cancel) instead of being taken for
// off, and the disable goes out before the protection writes.
#include "driven_axis_fixture.h"

#include "comm/can_is_open.h"
#include "comm/can_adapter.h"
#include "comm/can_messages.h"
#include "comm/sdo_error_list.h"
#include "comm/tavlink_api.h"
#include "shell/core/sdo_error_kinds.h"
#include "shell/windows/main_window.h"
#include "shell/windows/status_panel.h"
#include "support/startup_timers.h"

#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

namespace korvane::test {
namespace {

using namespace std::chrono_literals;
using shell::MsgResult;
using startup_tuning::TuningFrm;
using startup_tuning::VOKStartupFrm;

constexpr std::uint32_t kSdoRequestId = 0x601;

enum class Driver { StartupWindow, TuningWindow };

std::string driverName(Driver d) { return d == Driver::StartupWindow ? "StartupWindow" : "TuningWindow"; }

class SwitchOffTest : public DrivenAxisTest {
protected:
    static constexpr int kVelocityLabel = kBase + 1;   // the start-up window's actual velocity of axis 1

    // A module another station stopped switches its axes off and sends no
    // process-data reply, so the program does not see the switch-off.
    void stopReplies() { nmtFromElsewhere(0x02); }
    void startReplies() { nmtFromElsewhere(0x01); }

    // Axis 1 on at 300 rpm in the start-up window or 200 rpm in the tuning
    // window, nothing left to ask about the workspace.
    void switchOn(Driver d)
    {
        if (d == Driver::StartupWindow)
            startup_ = &axisOnInStartupWindow();
        else
            tuning_ = &axisOnInTuningWindow();
        shell::shared().WorkspaceChanged = false;
        chain->clearWire();
        ui.clear();
    }
    // A new set value in the driving window, handed to the adapter by its next cycle.
    void setValue(int rpm)
    {
        if (startup_) {
            type(*startup_, kVelocityBox, QString::number(rpm));
            runStartupTimers(*chain, *startup_, 1);
        } else {
            tuning_->Txt(4)->setText(QString::number(rpm));
            tuning_->Txt_LostFocus(4);
            chain->step(200ms);
            tuning_->PLCTimer_Timer();
        }
    }
    void tick(int count)
    {
        for (int i = 0; i < count; ++i) {
            if (startup_) {
                runStartupTimers(*chain, *startup_, 1);
            } else {
                chain->step(200ms);
                tuning_->PLCTimer_Timer();
            }
        }
        chain->settle();
    }
    // The program's device poll and the driving window's cycles, until `done`.
    void pollUntil(const std::function<bool()>& done)
    {
        for (int pass = 0; pass < 20 && !done(); ++pass) {
            monitor::devicePoll().PollDevice(false);
            window->RefreshMonitor();
            tick(1);
        }
    }
    bool windowActive() const { return startup_ ? startup_->Active() : tuning_->Active(); }
    bool onReleased() const
    {
        return startup_ ? !startup_->OnChk(kBase)->isChecked() : !tuning_->OnChk()->isChecked();
    }
    // The axis's lamp tells the switch-off is not confirmed.
    QString lampTip() const { return startup_ ? startup_->LED(kBase)->toolTip() : tuning_->LED(0)->toolTip(); }
    QString statusLine() const { return window->panel(QStringLiteral("Status"))->text(); }

    // The adapter's SDO requests (reads and writes) of object 0x2010 sub `sub`, by their place on the wire.
    std::vector<std::size_t> requestsOf(std::uint8_t sub)
    {
        std::vector<std::size_t> at;
        const std::vector<WireEntry> wire = chain->wire();
        for (std::size_t i = 0; i < wire.size(); ++i) {
            const auto& d = wire[i].frame.data;
            if (wire[i].fromAdapter && wire[i].frame.id == kSdoRequestId && d[1] == 0x10
                && d[2] == 0x20 && d[3] == sub)
                at.push_back(i);
        }
        return at;
    }
    // The place of the first command to axis 1 without its enable.
    std::optional<std::size_t> firstDisable()
    {
        const std::vector<WireEntry> wire = chain->wire();
        for (std::size_t i = 0; i < wire.size(); ++i)
            if (wire[i].fromAdapter && !wire[i].frame.remote && wire[i].frame.id == kCommandId
                && (wire[i].frame.data[0] & kEnableBit) == 0)
                return i;
        return std::nullopt;
    }

    VOKStartupFrm* startup_ = nullptr;
    TuningFrm* tuning_ = nullptr;
};

// File > Exit and File > New under a driving window of a module that has
// stopped replying: the switch-off is not seen, and the user is told.
enum class Road { Exit, New };

struct NotSeenCase {
    Driver driver;
    Road road;
    MsgResult answer;
};

void PrintTo(const NotSeenCase& c, std::ostream* os)
{
    *os << driverName(c.driver) << (c.road == Road::Exit ? "Exit" : "New") << int(c.answer);
}

class SwitchOffNotSeenTest : public SwitchOffTest, public testing::WithParamInterface<NotSeenCase> {
protected:
    // The road taken: true when it went through (the program ends, the workspace is replaced).
    bool take(Road road)
    {
        if (road == Road::Exit)
            return window->close();
        const QString before = window->SavePath;
        window->SavePath = QStringLiteral("Kept.vok");
        window->menuEntry(shell::MenuFileNew)->trigger();
        QApplication::processEvents();
        const bool replaced = window->SavePath != QStringLiteral("Kept.vok");
        if (!replaced)
            window->SavePath = before;
        return replaced;
    }
};

TEST_P(SwitchOffNotSeenTest, TheUserIsToldAndChoosesWhatFollows)
{
    const NotSeenCase c = GetParam();
    switchOn(c.driver);
    stopReplies();
    if (startup_) {
        ui.answerMessage(MsgResult::Ok);   // "Close Startup window"
        ui.answerMessage(MsgResult::Ok);   // the stopped module answers no protection write
    }
    int boxes = 0;
    ui.answerMessage([&](const shell::MessageRequest& box) {
        ++boxes;
        EXPECT_EQ(box.text, QStringLiteral("Axis 1 may still be enabled: the switch-off did not reach the module."));
        EXPECT_EQ(box.buttons, shell::MsgButtons::RetryIgnoreCancel);
        if (c.answer == MsgResult::Retry)
            startReplies();   // the next reply shows the axis off at the second wait
        return c.answer;
    });
    host.busyChanges.clear();

    const bool wentThrough = take(c.road);
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(std::find(host.busyChanges.begin(), host.busyChanges.end(), true) != host.busyChanges.end())
        << "the busy pointer while waiting";
    EXPECT_TRUE(onReleased());
    switch (c.answer) {
    case MsgResult::Retry:
        EXPECT_TRUE(wentThrough);
        EXPECT_FALSE(windowActive());
        EXPECT_TRUE(lastReplyShowsTheAxisOff()) << "seen off at the second wait";
        chain->step(50ms);
        EXPECT_FALSE(moduleEnabled());
        break;
    case MsgResult::Ignore:
        EXPECT_TRUE(wentThrough);
        EXPECT_FALSE(windowActive());
        EXPECT_FALSE(lastReplyShowsTheAxisOff()) << "not seen: what the user was told";
        break;
    default: {
        EXPECT_FALSE(wentThrough) << "Cancel keeps the program and the workspace";
        EXPECT_TRUE(windowActive());
        EXPECT_FALSE(shell::shared().ExitRequested);
        const QString notConfirmed = QStringLiteral("Axis 1: switch-off not confirmed");
        EXPECT_EQ(lampTip(), notConfirmed);
        tick(1);
        EXPECT_EQ(statusLine(), notConfirmed);
        // The disable goes out again each cycle until a reply shows the axis off.
        const std::size_t before = commands().size();
        tick(2);
        EXPECT_GT(commands().size(), before);
        startReplies();
        tick(3);
        EXPECT_TRUE(lastReplyShowsTheAxisOff());
        EXPECT_EQ(commands().back().control & kEnableBit, 0) << "the last command is the disable";
        chain->step(50ms);
        EXPECT_FALSE(moduleEnabled());
        tick(1);
        EXPECT_NE(lampTip(), notConfirmed);
        EXPECT_EQ(statusLine(), QString());
        const std::size_t sent = commands().size();
        tick(3);
        EXPECT_EQ(commands().size(), sent) << "confirmed: no disable goes out any more";
        break;
    }
    }
    EXPECT_TRUE(ui.allAnswersUsed());
}

INSTANTIATE_TEST_SUITE_P(Roads, SwitchOffNotSeenTest,
                         testing::Values(NotSeenCase{Driver::StartupWindow, Road::Exit, MsgResult::Cancel},
                                         NotSeenCase{Driver::StartupWindow, Road::Exit, MsgResult::Retry},
                                         NotSeenCase{Driver::StartupWindow, Road::New, MsgResult::Ignore},
                                         NotSeenCase{Driver::TuningWindow, Road::Exit, MsgResult::Cancel},
                                         NotSeenCase{Driver::TuningWindow, Road::New, MsgResult::Retry},
                                         NotSeenCase{Driver::TuningWindow, Road::Exit, MsgResult::Ignore}));

// File > Exit with a module that does not answer the protection's reads and
// writes: the disable is on the wire before them, and the box about them comes after.
TEST_F(SwitchOffTest, OnARoadThatAsksTheProtectionBoxComesAfterTheDisable)
{
    switchOn(Driver::StartupWindow);
    setFault(kSetIndex, 0x16, {sim::vok::SdoFault::Kind::Silence});
    setFault(kSetIndex, 0x17, {sim::vok::SdoFault::Kind::Silence});
    ui.answerMessage(MsgResult::Ok);   // "Close Startup window"
    std::optional<std::size_t> disableAtTheBox;
    ui.answerMessage([&](const shell::MessageRequest& box) {
        EXPECT_EQ(box.text, QStringLiteral("Could not set the Load Level Protection!"));
        disableAtTheBox = firstDisable();
        return MsgResult::Ok;
    });

    EXPECT_TRUE(window->close());
    ASSERT_TRUE(disableAtTheBox.has_value()) << "the disable on the wire when the box came";
    const std::vector<std::size_t> requests = requestsOf(0x16);
    ASSERT_FALSE(requests.empty());
    EXPECT_LT(*disableAtTheBox, requests.front()) << "before the protection's requests";
    EXPECT_TRUE(lastReplyShowsTheAxisOff());
    chain->step(50ms);
    EXPECT_FALSE(moduleEnabled());
}

// A tuning window whose module falls silent takes its process data off by
// itself. Another module on the bus acknowledges the disable, but the silent
// one never sees it: the window must say the switch-off is not confirmed and
// keep sending it, also when Motor ON is pressed again without process data,
// so that the module takes it when it answers again.
class ModuleSilentUnderTuningTest : public SwitchOffTest, public testing::WithParamInterface<bool> {};

TEST_P(ModuleSilentUnderTuningTest, TheWindowKeepsSendingTheDisableUntilTheModuleIsBack)
{
    const bool motorOnAgain = GetParam();
    otherModules = {ModuleDescription{.node = 2, .options = {"PdoPeriodMs=10"}}};
    switchOn(Driver::TuningWindow);
    chain->node(0).setSilent(true);
    pollUntil([this] { return !tuning_->TxPDOon()->isChecked(); });
    ASSERT_FALSE(tuning_->TxPDOon()->isChecked()) << "process data taken off with the module gone";
    EXPECT_TRUE(moduleEnabled()) << "the silent module keeps its axis";
    if (motorOnAgain)
        tuning_->OnChk()->click();
    EXPECT_EQ(lampTip().toStdString(), "Axis 1: switch-off not confirmed");

    chain->node(0).setSilent(false);
    tick(3);
    chain->step(50ms);
    EXPECT_FALSE(moduleEnabled()) << "the disable reached the module once it answered";
}

INSTANTIATE_TEST_SUITE_P(MotorOnAgain, ModuleSilentUnderTuningTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "MotorOnPressedAgain" : "NothingPressed"; });

// The same beside the open start-up window, whose cycle runs on the module's
// axes too and may run just before the tuning window's tick: the reply that
// shows the axis off must still reach the tuning window and confirm its
// switch-off once the module answers again.
TEST_F(SwitchOffTest, BesideTheStartupWindowTheTuningWindowSeesTheReplyThatShowsTheAxisOff)
{
    otherModules = {ModuleDescription{.node = 2, .options = {"PdoPeriodMs=10"}}};
    switchOn(Driver::TuningWindow);
    VOKStartupFrm& startup = startupWindowFromMenu();
    startup.RefreshTimer_Timer();
    ASSERT_TRUE(startup.cycleRunning());
    chain->node(0).setSilent(true);
    pollUntil([this] { return !tuning_->TxPDOon()->isChecked(); });
    ASSERT_EQ(lampTip().toStdString(), "Axis 1: switch-off not confirmed");

    chain->node(0).setSilent(false);
    pollWhile([&] {
        startup.RefreshTimer_Timer();
        return !startup.cycleRunning();
    });
    ASSERT_TRUE(startup.cycleRunning()) << "the module known again";
    // Each start-up cycle right before the tuning window's tick.
    for (int i = 0; i < 5; ++i) {
        chain->step(200ms);
        startup.PLCTimer_Timer();
        tuning_->PLCTimer_Timer();
    }
    EXPECT_FALSE(moduleEnabled());
    ASSERT_TRUE(lastReplyShowsTheAxisOff());
    EXPECT_NE(lampTip().toStdString(), "Axis 1: switch-off not confirmed") << "a reply showed the axis off";
    EXPECT_FALSE(tuning_->SendsProcessData());
}

// Two modules send their replies every 10 ms; node 2, operational with its
// axis 1 off, sends them on `node2Reply`. Node 1's axis 1 is on when node 1
// drops off the bus and the window lets go of process data (the tuning
// window by itself, the start-up window at "TxPDO On" released). Node 2's
// replies on 181h show an axis off, not node 1's: the switch-off stays not
// confirmed and its disable goes on until node 1 is back and took it. With
// node 2 on its own 182h only node 1's replies come.
class ReplyOfAnotherNodeTest : public SwitchOffTest,
                               public testing::WithParamInterface<std::tuple<Driver, std::uint32_t>> {
protected:
    // Node 1's axis on in `driver`'s window, node 2 operational on `node2Reply`;
    // node 1 drops off the bus and the window lets go of process data.
    void nodeOneAway(Driver driver, std::uint32_t node2Reply)
    {
        otherModules = {ModuleDescription{.node = 2, .options = {"PdoPeriodMs=10"}}};
        switchOn(driver);
        chain->node(1).withModule([&](ServoModule& m) { m.dictionary().find(0x1800, 1)->setNumber(node2Reply); });
        nmtFromElsewhere(0x01, 2);
        chain->node(0).setSilent(true);
        if (driver == Driver::TuningWindow)
            pollUntil([this] { return !tuning_->TxPDOon()->isChecked(); });
        else
            pollUntil([this] { return !startup_->cycleRunning(); });
    }
};

std::string replyRoadName(const testing::TestParamInfo<std::tuple<Driver, std::uint32_t>>& i)
{
    return driverName(std::get<0>(i.param)) + (std::get<1>(i.param) == 0x181u ? "Node2On181h" : "Node2OnItsOwn182h");
}

TEST_P(ReplyOfAnotherNodeTest, OnlyTheModuleAtTheNodeConfirmsTheSwitchOff)
{
    const auto [driver, node2Reply] = GetParam();
    nodeOneAway(driver, node2Reply);
    if (driver == Driver::StartupWindow)
        startup_->PDOOnChk(kAxis)->click();
    ASSERT_EQ(lampTip().toStdString(), "Axis 1: switch-off not confirmed");
    tick(5);
    EXPECT_EQ(lampTip().toStdString(), "Axis 1: switch-off not confirmed") << "no reply of node 1 came";

    chain->node(0).setSilent(false);
    pollUntil([this] { return !moduleEnabled() && lampTip() != QStringLiteral("Axis 1: switch-off not confirmed"); });
    EXPECT_FALSE(moduleEnabled()) << "node 1 took the disable";
    EXPECT_NE(lampTip().toStdString(), "Axis 1: switch-off not confirmed") << "node 1's reply showed it off";
}

INSTANTIATE_TEST_SUITE_P(Roads, ReplyOfAnotherNodeTest,
                         testing::Combine(testing::Values(Driver::StartupWindow, Driver::TuningWindow),
                                          testing::Values(0x181u, 0x182u)),
                         replyRoadName);

// The same road, the window then closed by its close box while node 1 is
// still away: the close's disable waits for a reply that shows the axis off,
// and node 2's on 181h is not node 1's. The close names the axis as possibly
// still enabled (Ignore), the disable stays owed and is paid once node 1 is back.
class ReplyOfAnotherNodeAtACloseTest : public ReplyOfAnotherNodeTest {};

TEST_P(ReplyOfAnotherNodeAtACloseTest, TheCloseOwesTheDisableUntilTheModuleAtTheNodeTookIt)
{
    const auto [driver, node2Reply] = GetParam();
    nodeOneAway(driver, node2Reply);
    // Each box answered as a user who goes on: OK, and Ignore at "may still be enabled".
    bool named = false;
    for (int box = 0; box < 3; ++box)
        ui.answerMessage([&](const shell::MessageRequest& request) {
            if (request.buttons != shell::MsgButtons::RetryIgnoreCancel)
                return MsgResult::Ok;
            named = request.text.contains(QStringLiteral("may still be enabled"));
            return MsgResult::Ignore;
        });
    if (driver == Driver::TuningWindow)
        tuning_->close();
    else
        startup_->close();
    EXPECT_TRUE(named) << "the close did not see node 1's axis off";
    ASSERT_TRUE(moduleEnabled()) << "the silent module keeps its axis";

    chain->node(0).setSilent(false);
    pollWhile([this] { return moduleEnabled(); });
    EXPECT_FALSE(moduleEnabled()) << "the owed disable reached node 1 once it answered";
}

INSTANTIATE_TEST_SUITE_P(Roads, ReplyOfAnotherNodeAtACloseTest,
                         testing::Combine(testing::Values(Driver::StartupWindow, Driver::TuningWindow),
                                          testing::Values(0x181u, 0x182u)),
                         replyRoadName);

// The start-up window leaves the replies of the axis a tuning window drives
// to that window: on an operational node it shows the poll's actual values
// of that axis instead of the replies it no longer reads. After a new set
// value the replies carry the new velocity before the next poll reads it.
TEST_F(SwitchOffTest, TheStartupWindowShowsThePollsValuesOfTheAxisATuningWindowDrives)
{
    switchOn(Driver::TuningWindow);
    VOKStartupFrm& startup = startupWindowFromMenu();
    start(startup);
    const auto shown = [&] { return startup.AxisLbl(kVelocityLabel)->text().toStdString(); };
    pollWhile([&] {
        startup.RefreshTimer_Timer();
        return shown() != "200";
    });
    ASSERT_EQ(shown(), "200") << "the velocity the tuning window set";

    // Both windows' cycles run, no poll: the replies show 400 rpm.
    tuning_->Txt(4)->setText(QStringLiteral("400"));
    tuning_->Txt_LostFocus(4);
    for (int i = 0; i < 5; ++i) {
        runStartupTimers(*chain, startup, 1);
        tuning_->PLCTimer_Timer();
    }
    std::optional<int> replied;
    for (const WireEntry& e : chain->wire())
        if (!e.fromAdapter && !e.frame.remote && e.frame.id == kReplyId)
            replied = static_cast<std::int16_t>(e.frame.data[2] | e.frame.data[3] << 8);
    ASSERT_EQ(replied, 400) << "the replies' velocity";
    EXPECT_EQ(shown(), "200") << "the poll's last velocity, not the replies'";

    monitor::devicePoll().PollDevice(true);
    startup.RefreshTimer_Timer();
    EXPECT_EQ(shown(), "400") << "the poll's velocity";
}

// Offline ticked under the tuning window: no module counts as connected, but
// the adapter still reaches it, so the window's disable is answered. The
// reply that shows the axis off confirms the switch-off and ends the disable
// sent again each cycle.
TEST_F(SwitchOffTest, OfflineTheTuningWindowsSwitchOffEndsWithTheReplyThatShowsItOff)
{
    switchOn(Driver::TuningWindow);
    offlineBox().click();
    pollUntil([this] { return !tuning_->TxPDOon()->isChecked(); });
    ASSERT_FALSE(tuning_->TxPDOon()->isChecked()) << "process data let go";
    tick(3);
    EXPECT_FALSE(moduleEnabled());
    ASSERT_TRUE(lastReplyShowsTheAxisOff());
    EXPECT_NE(lampTip().toStdString(), "Axis 1: switch-off not confirmed") << "a reply showed the axis off";
    EXPECT_FALSE(tuning_->SendsProcessData());

    chain->clearWire();
    tick(5);
    EXPECT_EQ(commands(), std::vector<Command>{}) << "no disable sent again once confirmed";
}

// The start-up window lets go of process data where no reply can show the
// axis off: Offline ticked while another station holds the bus, or "TxPDO
// On" released while the module is silent (another module on the bus
// acknowledges the withdrawal, which the silent one never sees). The window
// must say the switch-off is not confirmed instead of counting the axis off,
// and send the withdrawal again once the module can be reached.
enum class LetGo { OfflineOnAHeldBus, TxPdoReleasedWhileTheModuleIsSilent };

// Either with the drive in mode 0, or in the position mode 2 a tuning window
// left in it: the replies then carry that mode, and a reply showing the axis
// off confirms the switch-off all the same.
class StartupLetGoTest : public SwitchOffTest, public testing::WithParamInterface<std::tuple<LetGo, bool>> {};

TEST_P(StartupLetGoTest, TheSwitchOffStaysNotConfirmedUntilAReplyShowsIt)
{
    const auto [road, positionMode] = GetParam();
    if (road == LetGo::TxPdoReleasedWhileTheModuleIsSilent)
        otherModules = {ModuleDescription{.node = 2, .options = {"PdoPeriodMs=10"}}};
    switchOn(Driver::StartupWindow);
    if (positionMode)
        chain->node(0).module().dictionary().find(0x2011, 1)->setNumber(2);
    if (road == LetGo::OfflineOnAHeldBus) {
        chain->bus().hold(true);
        offlineBox().click();
        pollUntil([this] { return !startup_->PDOOnChk(kAxis)->isChecked(); });
    } else {
        chain->node(0).setSilent(true);
        pollUntil([this] { return !startup_->cycleRunning(); });
        ASSERT_FALSE(startup_->cycleRunning()) << "no module known";
        startup_->PDOOnChk(kAxis)->click();
    }
    ASSERT_FALSE(startup_->PDOOnChk(kAxis)->isChecked()) << "process data let go";
    EXPECT_TRUE(moduleEnabled()) << "nothing reached the module";
    EXPECT_EQ(lampTip().toStdString(), "Axis 1: switch-off not confirmed");

    if (road == LetGo::OfflineOnAHeldBus) {
        chain->bus().hold(false);
        offlineBox().click();
    } else {
        chain->node(0).setSilent(false);
        shell::model().WorkspaceComm.NodeID = 1;
        window->menuEntry(shell::MenuReceive)->trigger();   // found again
        QApplication::processEvents();
    }
    pollUntil([this] { return !moduleEnabled() && lampTip() != QStringLiteral("Axis 1: switch-off not confirmed"); });
    EXPECT_FALSE(moduleEnabled());
    EXPECT_NE(lampTip().toStdString(), "Axis 1: switch-off not confirmed") << "a reply showed the axis off";
}

INSTANTIATE_TEST_SUITE_P(Roads, StartupLetGoTest,
                         testing::Combine(testing::Values(LetGo::OfflineOnAHeldBus,
                                                          LetGo::TxPdoReleasedWhileTheModuleIsSilent),
                                          testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<LetGo, bool>>& i) {
                             return std::string(std::get<0>(i.param) == LetGo::OfflineOnAHeldBus
                                                    ? "OfflineOnAHeldBus"
                                                    : "TxPdoReleasedWhileTheModuleIsSilent")
                                    + (std::get<1>(i.param) ? "InPositionMode2" : "");
                         });

// Offline unticked again while the bus is still held: going online would
// search other bit rates, so the window whose switch-off is not confirmed is
// closed first; its "may still be enabled" answered Cancel keeps it, the
// rate, and the program offline.
TEST_F(StartupLetGoTest, GoingOnlineCancelledAtTheUnconfirmedSwitchOffStaysOffline)
{
    switchOn(Driver::StartupWindow);
    chain->bus().hold(true);
    QCheckBox& offline = offlineBox();
    offline.click();
    pollUntil([this] { return !startup_->PDOOnChk(kAxis)->isChecked(); });
    ASSERT_EQ(lampTip().toStdString(), "Axis 1: switch-off not confirmed");
    ui.clear();
    ui.answerMessage([](const shell::MessageRequest& box) {
        return box.buttons == shell::MsgButtons::RetryIgnoreCancel ? MsgResult::Cancel : MsgResult::Ok;
    });

    offline.click();
    QApplication::processEvents();
    EXPECT_TRUE(offline.isChecked()) << "still offline";
    EXPECT_EQ(shell::shared().Settings.Offline, 1);
    EXPECT_TRUE(startup_->Active());
    EXPECT_EQ(lampTip().toStdString(), "Axis 1: switch-off not confirmed");
    for (double rate : chain->adapterRates())
        EXPECT_EQ(rate, 500000.0) << "the adapter stayed at the window's rate";
    chain->bus().hold(false);
}

// Update > Receive on a held bus finds no bit rate at the driving window's
// rate, and would leave the adapter closed while the module keeps its axis
// on. The window is closed first: it cannot see a reply on the held bus and
// must name the axis instead of counting it off; the ending after it, with
// the bus free again, has no window left to name it.
class ClosedAdapterTest : public SwitchOffTest, public testing::WithParamInterface<Driver> {};

TEST_P(ClosedAdapterTest, TheWindowClosedBeforeTheSearchNamesTheAxisItCouldNotSeeOff)
{
    switchOn(GetParam());
    // Every box answered as a user who goes on: Ignore, No to saving, OK.
    for (int i = 0; i < 20; ++i)
        ui.answerMessage([](const shell::MessageRequest& box) {
            switch (box.buttons) {
            case shell::MsgButtons::RetryIgnoreCancel:
            case shell::MsgButtons::AbortRetryIgnore: return MsgResult::Ignore;
            case shell::MsgButtons::YesNo:
            case shell::MsgButtons::YesNoCancel: return MsgResult::No;
            default: return MsgResult::Ok;
            }
        });
    chain->bus().hold(true);
    window->menuEntry(shell::MenuReceive)->trigger();
    QApplication::processEvents();
    ASSERT_FALSE(comm::CanIsOpen()) << "no bit rate found on the held bus";
    EXPECT_FALSE(window->SendProcessData()) << "the driving window closed before the search";
    chain->bus().hold(false);
    ASSERT_TRUE(moduleEnabled());
    int named = 0;
    for (const auto& m : ui.messages())
        named += m.text == QStringLiteral("Axis 1 may still be enabled: the switch-off did not reach the module.") ? 1 : 0;
    EXPECT_GE(named, 1) << "the close names the axis it could not see off";

    ui.clear();
    EXPECT_TRUE(window->close());
}

INSTANTIATE_TEST_SUITE_P(Windows, ClosedAdapterTest, testing::Values(Driver::StartupWindow, Driver::TuningWindow),
                         [](const testing::TestParamInfo<Driver>& i) { return driverName(i.param); });

// File > New with the module out of reach and a run-time error at the first
// wait of the driving window's closing question: the road goes on and
// unloads the window, whose switch-off the error broke off. An unload cannot
// be refused, so it asks nothing a Cancel could answer: the axis it could
// not see off is named in the SDO error list and owed its disable. With the
// bus held the adapter keeps the disable until the bus is free; a silent
// module misses it (another module acknowledges it), so only what is owed
// can switch the axis off once the module answers again.
enum class OutOfReach { BusHeld, ModuleSilent };

struct ClosingBrokenCase {
    Driver driver;
    OutOfReach reach;
};

class ClosingQuestionBrokenTest : public SwitchOffTest, public testing::WithParamInterface<ClosingBrokenCase> {};

TEST_P(ClosingQuestionBrokenTest, TheUnloadNamesTheAxisItCouldNotSeeOff)
{
    const ClosingBrokenCase c = GetParam();
    const bool silent = c.reach == OutOfReach::ModuleSilent;
    if (silent)
        otherModules = {ModuleDescription{.node = 2, .options = {"PdoPeriodMs=10"}}};
    switchOn(c.driver);
    // Cancel wherever a box offers it ("may still be enabled"), else OK.
    for (int i = 0; i < 20; ++i)
        ui.answerMessage([](const shell::MessageRequest& box) {
            return box.buttons == shell::MsgButtons::RetryIgnoreCancel ? MsgResult::Cancel : MsgResult::Ok;
        });
    bool armed = true;
    host.onPause = [&armed] {
        if (std::exchange(armed, false))
            throw std::runtime_error("raised inside the closing question");
    };
    if (silent)
        chain->node(0).setSilent(true);
    else
        chain->bus().hold(true);
    window->menuEntry(shell::MenuFileNew)->trigger();
    QApplication::processEvents();
    host.onPause = nullptr;
    ASSERT_FALSE(armed) << "the error was raised";
    ASSERT_FALSE(windowActive()) << "the road unloaded the window";
    ASSERT_TRUE(moduleEnabled()) << "the disable did not reach the module";
    for (const auto& m : ui.messages())
        EXPECT_NE(m.buttons, shell::MsgButtons::RetryIgnoreCancel)
            << "asked in the unload: " << m.text.toStdString();
    const std::vector<comm::SdoErrorEntry> listed = errors();
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(),
                            [](const comm::SdoErrorEntry& e) {
                                return e.Kind == shell::SdoErrorSwitchOff && e.Value == kAxis + 1;
                            }))
        << "the axis is named in the SDO error list";

    // The module in reach again, the axis ends off: a silent module once the
    // new workspace names its node again and Receive finds it.
    if (silent) {
        chain->step(50ms);
        ASSERT_TRUE(moduleEnabled()) << "the disable sent meanwhile was missed";
        chain->node(0).setSilent(false);
        shell::model().WorkspaceComm.NodeID = 1;
        window->menuEntry(shell::MenuReceive)->trigger();
        QApplication::processEvents();
    } else {
        chain->bus().hold(false);
    }
    pollWhile([this] { return moduleEnabled(); });
    EXPECT_FALSE(moduleEnabled());
}

INSTANTIATE_TEST_SUITE_P(Windows, ClosingQuestionBrokenTest,
                         testing::Values(ClosingBrokenCase{Driver::StartupWindow, OutOfReach::BusHeld},
                                         ClosingBrokenCase{Driver::TuningWindow, OutOfReach::BusHeld},
                                         ClosingBrokenCase{Driver::StartupWindow, OutOfReach::ModuleSilent},
                                         ClosingBrokenCase{Driver::TuningWindow, OutOfReach::ModuleSilent}),
                         [](const testing::TestParamInfo<ClosingBrokenCase>& i) {
                             return driverName(i.param.driver)
                                    + (i.param.reach == OutOfReach::BusHeld ? "_BusHeld" : "_ModuleSilent");
                         });

// A switch-off handed over while the bus is held with two new set values
// still waiting for it (one loaded in the controller, one in the command
// object's FIFO): the enabling commands are taken back, so none reaches the
// wire, and the disable is the last command the drive takes.
enum class Release { ProcessData, On };

struct HeldBusCase {
    Driver driver;
    Release release;
};

void PrintTo(const HeldBusCase& c, std::ostream* os)
{
    *os << driverName(c.driver) << (c.release == Release::ProcessData ? "ProcessDataOff" : "OnReleased");
}

class HeldBusSwitchOffTest : public SwitchOffTest, public testing::WithParamInterface<HeldBusCase> {
protected:
    // The commands to axis 1 the adapter offered since the wire was cleared, taken or not.
    std::vector<Command> offeredCommands()
    {
        std::vector<Command> offered;
        for (const SimulatedChain::Offered& o : chain->adapterFrames())
            if (!o.frame.remote && o.frame.id == kCommandId)
                offered.push_back({o.frame.data[0], o.frame.data[1],
                                   static_cast<std::int16_t>(o.frame.data[2] | o.frame.data[3] << 8)});
        return offered;
    }
};

TEST_P(HeldBusSwitchOffTest, TheEnablingCommandsWaitingNeverReachTheWire)
{
    const HeldBusCase c = GetParam();
    switchOn(c.driver);
    chain->bus().hold(true);
    setValue(400);
    setValue(500);
    const comm::TavlinkApi* api = comm::tavlink();
    ASSERT_NE(api, nullptr);
    ASSERT_EQ(api->LevelCANfifo(comm::ObjRxPdo1), 1) << "a second command waits behind the controller's";

    if (c.release == Release::ProcessData) {
        if (startup_)
            startup_->PDOOnChk(kAxis)->click();
        else
            tuning_->TxPDOon()->click();
    } else {
        if (startup_)
            startup_->OnChk(kBase)->click();
        else
            tuning_->OnChk()->click();
        tick(1);
    }
    chain->bus().hold(false);
    tick(3);

    const std::vector<Command> offered = offeredCommands();
    ASSERT_FALSE(offered.empty());
    for (const Command& o : offered)
        EXPECT_EQ(o.control & kEnableBit, 0) << "an enabling command reached the wire: " << o;
    EXPECT_EQ(lastCommand().control & kEnableBit, 0) << "the last command is the disable";
    EXPECT_TRUE(lastReplyShowsTheAxisOff());
    chain->step(50ms);
    EXPECT_FALSE(moduleEnabled());
}

INSTANTIATE_TEST_SUITE_P(Roads, HeldBusSwitchOffTest,
                         testing::Values(HeldBusCase{Driver::StartupWindow, Release::ProcessData},
                                         HeldBusCase{Driver::StartupWindow, Release::On},
                                         HeldBusCase{Driver::TuningWindow, Release::ProcessData},
                                         HeldBusCase{Driver::TuningWindow, Release::On}));

// The adapter's close waits for the axis commands still waiting for a held
// bus, and lets only disabling ones leave: enabling commands queued ahead of
// a disable the full FIFO refused are taken back, and the disable is handed
// over again.
TEST_F(SwitchOffTest, TheClosesWaitLetsOnlyTheDisableLeave)
{
    switchOn(Driver::StartupWindow);
    chain->bus().hold(true);
    std::uint8_t at400[8]{kEnableBit, 25, 0x90, 0x01};
    std::uint8_t at500[8]{kEnableBit, 25, 0xF4, 0x01};
    std::uint8_t off[8]{0, 25, 0xF4, 0x01};
    ASSERT_GT(comm::WriteCanObject(comm::ObjRxPdo1, at400), 0);
    ASSERT_GT(comm::WriteCanObject(comm::ObjRxPdo1, at500), 0);
    ASSERT_EQ(comm::WriteCanObject(comm::ObjRxPdo1, off), 0) << "refused: the FIFO is full";
    // The bus comes free 10 ms into the close's wait.
    int pauses = 0;
    host.onPause = [&] {
        if (++pauses == 10)
            chain->bus().hold(false);
    };

    comm::CloseCan();
    host.onPause = nullptr;
    chain->bus().hold(false);

    EXPECT_FALSE(comm::CanIsOpen());
    EXPECT_GE(pauses, 10) << "the close waited for the bus";
    EXPECT_EQ(commands(), (std::vector<Command>{{0, 25, 500}})) << "only the disable left, before the close";
    chain->step(50ms);
    EXPECT_FALSE(moduleEnabled());
}

} // namespace
} // namespace korvane::test
