// The start-up window as the program runs it: the main window (offscreen)
// opens the real window, whose timers' handlers the tests run tick by tick on
// the virtual clock, and every device access goes over the simulated chain to
// one module that sends its transmit PDOs every 10 ms in operational.

#include "monitor_chain_fixture.h"

#include "comm/node_list.h"
#include "databases/type_databases.h"
#include "comm/parameter_map.h"
#include "comm/parameter_transfer.h"
#include "program/startup_window_links.h"
#include "shell/ui/color_code.h"
#include "shell/windows/status_panel.h"
#include "startup_tuning/windows/startup_window.h"
#include "startup_tuning/windows/tuning_install.h"
#include "startup_tuning/windows/tuning_window.h"
#include "support/startup_timers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <vector>

namespace korvane::test {
namespace {

using namespace std::chrono_literals;
using startup_tuning::VOKStartupFrm;

// Axes count from 0, and each has its own block 0x10 apart: axis 0 is 0x2010, axis 2 is 0x2030.
// The tests read the drive's mode at sub 0x15 and the two load-level scales at 0x16 and 0x17.
constexpr std::uint16_t setIndex(int axis) { return std::uint16_t(0x2010 + 0x10 * axis); }
// The status block is laid out the same way, so axis 1 is 0x2120. Sub 1 carries the error bits,
// subs 3 to 7 the actual values.
constexpr std::uint16_t statusIndex(int axis) { return std::uint16_t(0x2110 + 0x10 * axis); }
// A control's index is ten times the one-based axis plus its role: the time per step (role 8) of
// axis 2 is 10 * 3 + 8 = 38. PDOOnChk and Label1 take the bare axis from 0 instead, Frame and
// FrameCaptionColor the axis from 1.
constexpr int base(int axis) { return 10 * (axis + 1); }

// The helpers build on each other. connectModule fills the device image and the workspace, open
// shows the window on them, operational makes the process-data boxes usable, switchOn starts an
// axis, and ticks lets time pass. Tests that need another starting state leave out or replace the
// early steps.
class StartupWindowTest : public MonitorChainTest {
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last. The window factories are installed
        // in between, before any test calls open(), which expects the real start-up window and not
        // a substitute.
        MonitorChainTest::SetUp();
        startup_tuning::installTuningWindows(monitorState.Cycles, shell::shared());
        startup_tuning::installStartupWindow(
            shell::model(), shell::shared(), actual(), comm::commState().NmtQueue, monitorState.Cycles,
            program::startupWindowLinks(comm::nodeList(), shell::model(), shell::shared()));
        window->show();
    }
    void TearDown() override
    {
        // The factories are registered through free functions and so outlive the fixture object.
        // Empty ones replace them here, before the base fixture whose state they were given is
        // taken down.
        shell::installFormFactory(shell::FormId::VOKStartupFrm, {});
        shell::installFormFactory(shell::FormId::TuningFrm, {});
        databases::closeTypeDatabases();   // the hardware definition opened them
        MonitorChainTest::TearDown();
    }

    // A module of `axes` axes with load-level scales 1200 and 1100, its
    // parameters uploaded into the device image and the workspace.
    void connectModule(int axes = 3)
    {
        attach(ModuleDescription{.axes = axes, .options = {"PdoPeriodMs=10"}});
        // The scales are set in the module before the upload, so that device, image and workspace
        // agree on 1200 and 1100. The protection test relies on these numbers when it looks for
        // their negatives.
        chain->node().withModule([axes](ServoModule& m) {
            for (int a = 0; a < axes; ++a) {
                m.dictionary().find(setIndex(a), 0x16)->setNumber(1200);
                m.dictionary().find(setIndex(a), 0x17)->setNumber(1100);
            }
        });
        // The order matters: the upload fills the device image, and the copy then takes that image
        // into the workspace. The other way round the workspace would get the image as it was
        // before the upload.
        comm::UploadAllParameters();
        comm::CopyDeviceToWorkspace();
        // A failed ASSERT leaves only this helper; the calling test goes on, with the polling and
        // the clearing of the wire below left out.
        ASSERT_NE(shell::shared().DeviceProfile, 0);
        poll.PollDevice(true);   // the torque scales
        // Connecting causes traffic of its own. Dropping it here lets a test compare the complete
        // list of commands on the wire with what it expects.
        chain->clearWire();
    }
    // Call this after connectModule where the module matters, because opening already selects
    // velocity mode and writes it to the drives. The check is an EXPECT because the ASSERT macros
    // cannot be used in a function that returns a value.
    VOKStartupFrm& open()
    {
        window->ShowForm(shell::FormId::VOKStartupFrm);
        QApplication::processEvents();
        auto* form = dynamic_cast<VOKStartupFrm*>(window->form(shell::FormId::VOKStartupFrm));
        EXPECT_NE(form, nullptr) << "the start-up window is the real one";
        return *form;
    }
    // The node operational, as node guarding would report it.
    void operational(VOKStartupFrm& w)
    {
        // The click only queues the command; the poll sends it. The node state is then set by
        // hand, and the refresh comes last because it is what reads the state and enables or
        // disables the boxes. Qt ignores click() on a disabled button, so without it switchOn
        // could do nothing.
        w.ModeBtn(0)->click();
        pollAfterInterval();
        shell::shared().NodeState = 5;
        w.RefreshTimer_Timer();
    }
    void ticks(VOKStartupFrm& w, int count) { runStartupTimers(*chain, w, count); }
    static void enter(VOKStartupFrm& w, int index, const QString& text)
    {
        // Setting the text alone stores nothing. The lost-focus handler converts and stores it,
        // then writes the stored value back in its display form, so "0" in a torque box becomes
        // "0.0". Calling the handler directly makes this independent of the real focus.
        w.AxisTxt(index)->setText(text);
        w.AxisTxt_LostFocus(index);
    }
    // An axis switched on in a mode with process data on and a torque limit of 100 %.
    static void switchOn(VOKStartupFrm& w, int axis, int mode)
    {
        // Needs operational() first, since the process-data button is disabled otherwise. The mode
        // is the option's role: 0 torque, 1 velocity, 2 step response. The last two clicks toggle,
        // so a second call for the same axis would switch it off again. The limit "100" is stored
        // as 1000, in 0.1 %.
        enter(w, base(axis) + 9, "100");
        w.AxisOpt(base(axis) + mode)->click();
        w.PDOOnChk(axis)->click();
        w.OnChk(base(axis))->click();
    }
    // The labels are written in the default locale and must be read back in it. A text that is no
    // number gives 0, so an empty label cannot pass for a value well away from 0.
    double number(const QLabel* label) { return QLocale().toDouble(label->text()); }
    // Commands the adapter sent to an axis: byte 0 of each.
    std::vector<int> enableBytes(int axis)
    {
        // The identifiers are 0x201, 0x301 and 0x401 for axes 0 to 2. The bytes come back in the
        // order sent: 0x80 switches the axis on, 0x00 switches it off.
        std::vector<int> sent;
        for (const WireEntry& e : chain->wire())
            if (e.fromAdapter && e.frame.id == 0x201u + 0x100u * unsigned(axis))
                sent.push_back(e.frame.data[0]);
        return sent;
    }
    // The outputs are active-low with one bit per axis, so a clear bit means enabled. With a value
    // of 6 (binary 110) only axis 0 is enabled: 6 >> 0 & 1 is 0, while 6 >> 1 & 1 is 1.
    bool moduleEnabled(int axis) { return (odNumber(0x2100, 4) >> axis & 1) == 0; }
};

TEST_F(StartupWindowTest, OpeningSelectsVelocityModeAndWritesItOnlyForTheModulesAxes)
{
    connectModule(2);
    // The drive starts in mode 1, torque. Reading 0 from it later therefore proves that opening
    // the window wrote the mode, and not that it happened to be right already.
    chain->node().withModule([](ServoModule& m) { m.dictionary().find(setIndex(0), 0x15)->setNumber(1); });
    VOKStartupFrm& w = open();
    // The settings of all three axes go to velocity mode, also that of the axis the module lacks.
    // Only the write to the drive depends on the axis being there, as the counts below show.
    for (int a = 0; a < 3; ++a) {
        EXPECT_TRUE(w.AxisOpt(base(a) + 1)->isChecked()) << a;
        EXPECT_EQ(shell::model().StartupSettings[std::size_t(a)].Mode, 1);
    }
    EXPECT_EQ(odNumber(setIndex(0), 0x15), 0);
    const auto writes = sdoWrites();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), ObjectRef{0x2010, 0x15}), 1);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), ObjectRef{0x2020, 0x15}), 1);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), ObjectRef{0x2030, 0x15}), 0) << "the module has two axes";
    EXPECT_TRUE(script.messages().empty());
    w.RefreshTimer_Timer();
    EXPECT_TRUE(w.Frame(2)->isEnabled());
    EXPECT_FALSE(w.Frame(3)->isEnabled()) << "the workspace has two axes";
}

// Opening puts each axis in velocity mode, which passes the focus through
// every velocity box; none of them keeps a selection without the focus.
TEST_F(StartupWindowTest, OpeningLeavesNoSelectionInTheBoxesWithoutTheFocus)
{
    connectModule();
    window->show();
    // A widget has the keyboard focus only while its window is active, so without this hasFocus()
    // would be false for every box and the exemption in the loop would never apply.
    QApplication::setActiveWindow(window);
    VOKStartupFrm& w = open();
    QApplication::processEvents();
    ASSERT_NE(w.focusWidget(), nullptr);
    for (int a = 0; a < 3; ++a)
        for (int k = 0; k < 10; ++k) {
            const QLineEdit* box = w.AxisTxt(base(a) + k);
            // The one box with the focus may keep its selection, since entering a box selects its
            // text.
            if (!box->hasFocus()) {
                EXPECT_FALSE(box->hasSelectedText()) << a << "/" << k;
            }
        }
}

TEST_F(StartupWindowTest, TheNmtButtonsQueueTheirCommandsForTheNode)
{
    connectModule();
    VOKStartupFrm& w = open();
    // In the order of the buttons, the CANopen commands for start, stop, reset node and enter
    // pre-operational.
    const std::uint8_t expected[] = {0x01, 0x02, 0x81, 0x80};
    for (int i = 0; i < 4; ++i) {
        // Emptied before every click, so that a command left by the button before cannot satisfy
        // the checks.
        comm::commState().NmtQueue = {};
        w.ModeBtn(i)->click();
        EXPECT_EQ(comm::commState().NmtQueue.NmtCommand, expected[i]) << i;
        EXPECT_EQ(comm::commState().NmtQueue.NmtNode, 1) << i;
    }
    comm::commState().NmtQueue = {};
    w.ModeBtn(0)->click();
    pollAfterInterval();
    bool started = false;
    // An NMT frame has identifier 0, the command in byte 0 and the node number in byte 1. Any
    // match on the wire is enough, as other frames pass around it.
    for (const WireEntry& e : chain->wire())
        started = started || (e.fromAdapter && e.frame.id == 0 && e.frame.data[0] == 0x01 && e.frame.data[1] == 1);
    EXPECT_TRUE(started) << "the poll sent Start";
    // Once sent, the command is taken out of the queue, so that the next poll does not send it
    // again.
    EXPECT_EQ(comm::commState().NmtQueue.NmtCommand, 0);
}

TEST_F(StartupWindowTest, VelocityAndTorqueModesShowTheAxesResponses)
{
    connectModule();
    VOKStartupFrm& w = open();
    operational(w);
    enter(w, base(0) + 1, "1500");
    EXPECT_EQ(shell::model().StartupSettings[0].Values[1], 1500);
    switchOn(w, 0, 1);
    enter(w, base(1) + 0, "10");   // 10 % torque
    EXPECT_EQ(shell::model().StartupSettings[1].Values[0], 100);
    switchOn(w, 1, 0);
    // The drive numbers the modes the other way round from the window: torque is 0 in the window
    // and 1 in the drive, velocity 1 in the window and 0 in the drive.
    EXPECT_EQ(odNumber(setIndex(1), 0x15), 1) << "torque mode in the drive";
    // The velocity needs time to reach its set value, and the labels follow only as the ticks run.
    // With fewer ticks axis 1 could still be below the tolerance of 40 around 1500.
    ticks(w, 30);

    EXPECT_NEAR(number(w.AxisLbl(base(0) + 1)), 1500, 40) << "velocity of axis 1";
    EXPECT_NEAR(number(w.AxisLbl(base(1) + 0)), 41.0, 3.3) << "torque of axis 2 in Nm";
    EXPECT_GT(number(w.AxisLbl(base(1) + 1)), 100) << "axis 2 accelerates";
    EXPECT_NE(w.AxisLbl(base(0) + 4)->text(), QStringLiteral("0"));
    // A lit lamp has its colour byte at 0xFF and a dark one at 0x40. The enabled lamp uses the
    // middle byte, the error lamp the lowest one.
    for (int a = 0; a < 2; ++a) {
        EXPECT_EQ(shell::BackgroundCode(*w.LED(base(a))), 0x0000FF00u) << "enabled lamp of axis " << a;
        EXPECT_EQ(shell::BackgroundCode(*w.LED(base(a) + 1)), 0x00000040u) << "error lamp of axis " << a;
        // Frames count from 1, hence a + 1. The caption colour tells whether the axis has process
        // data on; the third axis was never switched on and shows the other colour.
        EXPECT_EQ(w.FrameCaptionColor(a + 1), 0x0000C000u);
    }
    EXPECT_EQ(w.FrameCaptionColor(3), 0x000000C0u) << "process data off";
    EXPECT_EQ(w.ModeLbl()->text(), QStringLiteral("Operational"));
}

TEST_F(StartupWindowTest, AStepResponseRunsThroughItsStepsAndMarksTheRunningOne)
{
    connectModule();
    VOKStartupFrm& w = open();
    operational(w);
    // Roles 2 to 7 are the steps and role 8 is the time each one lasts. Only steps 2 and 4 get a
    // value here; the empty ones are stored as -1, which is different from a step to velocity 0.
    enter(w, base(2) + 2, "400");
    enter(w, base(2) + 3, "");
    enter(w, base(2) + 4, "-400");
    for (int k = 5; k <= 7; ++k)
        enter(w, base(2) + k, "");
    enter(w, base(2) + 8, "1.5");
    EXPECT_EQ(shell::model().StartupSettings[2].Values[3], -1);
    EXPECT_EQ(w.AxisTxt(base(2) + 3)->text(), QString());
    EXPECT_EQ(shell::model().StartupSettings[2].Values[8], 15);
    switchOn(w, 2, 2);
    ticks(w, 2);
    // The step's index is the role of its box, so the first running step is 2 and not 0.
    EXPECT_EQ(w.cycle().axis(2).Step.index(), 2);
    EXPECT_EQ(shell::BackgroundCode(*w.AxisTxt(base(2) + 2)), 0x00FF8080u) << "the running step";
    EXPECT_EQ(shell::BackgroundCode(*w.AxisTxt(base(2) + 4)), 0x00FFFFFFu);
    // After 16 ticks in all the velocity still stands at the first step's 400. Two ticks later
    // step 4 is running: the unused step 3 was passed over and took no time of its own.
    ticks(w, 14);
    EXPECT_NEAR(number(w.AxisLbl(base(2) + 1)), 400, 30);
    ticks(w, 2);
    EXPECT_EQ(w.cycle().axis(2).Step.index(), 4);
    ticks(w, 14);
    EXPECT_NEAR(number(w.AxisLbl(base(2) + 1)), -400, 40);
    // The step boxes are coloured only in step-response mode. Axis 0 is still in the velocity mode
    // that opening selected, so its boxes keep the button face colour.
    EXPECT_EQ(shell::BackgroundCode(*w.AxisTxt(base(0) + 2)), shell::ButtonFaceColor) << "axis 1 is in velocity mode";
}

TEST_F(StartupWindowTest, ACycleFallingDueDuringAPollPassRunsBetweenThePollsReads)
{
    connectModule();
    VOKStartupFrm& w = open();
    operational(w);
    enter(w, base(0) + 1, "300");
    switchOn(w, 0, 1);
    // These ticks send the set value 300. The new value is entered afterwards and the wire
    // cleared, so the first command found below can only come from the cycle under test.
    ticks(w, 3);
    enter(w, base(0) + 1, "-700");
    chain->clearWire();
    // The cycle is due; the loop is held by the poll, so the window's timer cannot run it.
    chain->step(110ms);
    poll.PollDevice(false);

    std::vector<std::size_t> readRequests;
    std::optional<std::size_t> command;
    // One copy of the wire, read through (wire() hands out a new copy each call).
    const std::vector<WireEntry> wire = chain->wire();
    // Positions in the wire log stand for the order of sending. It is enough to keep the index of
    // each read request and of the first command to axis 0.
    for (std::size_t i = 0; i < wire.size(); ++i) {
        const WireEntry& e = wire[i];
        if (!e.fromAdapter)
            continue;
        // 0x601 is the SDO request to node 1, and 0x40 in its first byte asks for a read. Writes
        // to the node have another first byte and do not count as the poll's reads.
        if (e.frame.id == 0x601u && e.frame.data[0] == 0x40)
            readRequests.push_back(i);
        else if (e.frame.id == 0x201u && !command)
            command = i;
    }
    ASSERT_TRUE(command) << "the pass sent the axis's command";
    ASSERT_GE(readRequests.size(), 2u);
    // At least two reads are required above, as with a single one its front and back would be the
    // same and nothing could lie between them.
    EXPECT_GT(*command, readRequests.front());
    EXPECT_LT(*command, readRequests.back()) << "sent between the pass's reads, not after them";
    const sim::CanFrame& frame = wire[*command].frame;
    // The set value is in bytes 2 and 3, low byte first. -700 travels as 0x44, 0xFD; put together
    // that is 0xFD44 or 64836, and the cast to 16 bits brings back the sign.
    EXPECT_EQ(std::int16_t(frame.data[2] | frame.data[3] << 8), -700);
    EXPECT_TRUE(w.cycleRunning());
    // A coarse timer may run the cycle a twentieth of its period late.
    EXPECT_EQ(w.cycleTimer().timerType(), Qt::PreciseTimer);
}

TEST_F(StartupWindowTest, ADriveErrorSwitchesTheAxisOffAndLightsTheErrorLamp)
{
    connectModule();
    VOKStartupFrm& w = open();
    operational(w);
    enter(w, base(0) + 1, "300");
    switchOn(w, 0, 1);
    ticks(w, 5);
    ASSERT_TRUE(moduleEnabled(0));
    // The error is set in the module itself, so the window has to learn of it over the chain like
    // any drive error; the ticks that follow carry it there.
    chain->node().withModule([](ServoModule& m) { m.dictionary().find(statusIndex(0), 0x01)->setNumber(0x1); });
    ticks(w, 3);
    EXPECT_EQ(w.cycle().axis(0).AxisState, 0);
    EXPECT_EQ(shell::BackgroundCode(*w.LED(base(0) + 1)), 0x000000FFu);
    EXPECT_EQ(shell::BackgroundCode(*w.LED(base(0))), 0x00004000u);
    // The box keeps what the user asked for, while AxisState holds what the axis does. After an
    // error the two differ, so the box must not be read as the axis's state.
    EXPECT_TRUE(w.OnChk(base(0))->isChecked()) << "the on box stays pressed";
    // Two commands in all over eight ticks: one to switch on, one to switch off. A cycle whose
    // command has not changed adds no frame, so a repeated command would fail here too.
    EXPECT_EQ(enableBytes(0), (std::vector<int>{0x80, 0x00}));
}

TEST_F(StartupWindowTest, ALoadLevelTripStopsTheAxisUnlessProtectionIsOff)
{
    connectModule();
    VOKStartupFrm& w = open();
    operational(w);
    // Full torque, stored as 1000, drives the load level up until the drive trips.
    enter(w, base(1), "100");
    switchOn(w, 1, 0);
    // The number of ticks to the trip depends on the load model, so the loop ends as soon as the
    // axis is off. The limit of 100 keeps a drive that never trips from hanging the test; the
    // check after the loop then fails.
    for (int i = 0; i < 100 && w.cycle().axis(1).AxisState != 0; ++i)
        ticks(w, 1);
    EXPECT_EQ(w.cycle().axis(1).AxisState, 0) << "the drive tripped";
    // Either of bits 3 and 4 of the error word is enough, since 0x18 is 0x08 + 0x10.
    EXPECT_NE(odNumber(statusIndex(1), 1) & 0x18, 0);
    EXPECT_EQ(shell::BackgroundCode(*w.LED(base(1) + 1)), 0x000000FFu);
}

TEST_F(StartupWindowTest, LoadLevelProtectionIsSwitchedOffCheckedAndRestoredOnClosing)
{
    connectModule();
    VOKStartupFrm& w = open();
    operational(w);
    w.LoadLevelProtectionChk(base(0))->click();
    // The sign of a scale carries the switch: negative means protection off, and the amount is
    // kept. Restoring is therefore a matter of negating again, which is why a scale of 0 has to be
    // refused further down.
    EXPECT_EQ(odNumber(setIndex(0), 0x16), -1200);
    EXPECT_EQ(odNumber(setIndex(0), 0x17), -1100);
    EXPECT_TRUE(script.messages().empty());

    // A write the module refuses is shown.
    setFault(setIndex(1), 0x16, {sim::vok::SdoFault::Kind::Abort, 0ms, 0x06090030});
    w.LoadLevelProtectionChk(base(1))->click();
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].title, QStringLiteral("VOK-Startup Error"));
    clearFaults();
    // The fault is cleared first, so this write succeeds and adds no message. The count of 2
    // further down is thus the refused write and the scale of 0.
    w.LoadLevelProtectionChk(base(1))->click();   // protection back on

    // A scale of 0 cannot be negated: the box does not stay checked and nothing is written.
    shell::model().DeviceAxes[2].MotorLLScaleFactor = 0;
    w.LoadLevelProtectionChk(base(2))->click();
    EXPECT_FALSE(w.LoadLevelProtectionChk(base(2))->isChecked());
    EXPECT_EQ(script.messages().size(), 2u);
    // Only the program's copy of the scale was set to 0; the drive still holds its 1200, which
    // shows that nothing was written.
    EXPECT_EQ(odNumber(setIndex(2), 0x16), 1200);

    // Closing puts the protection back on, also without a known module.
    shell::shared().DeviceProfile = 0;
    w.closeWindow();
    QApplication::processEvents();
    EXPECT_FALSE(w.Active());
    EXPECT_EQ(odNumber(setIndex(0), 0x16), 1200);
    EXPECT_EQ(odNumber(setIndex(0), 0x17), 1100);
}

TEST_F(StartupWindowTest, ClosingAsksAndDisablesEveryAxis)
{
    connectModule();
    VOKStartupFrm& w = open();
    operational(w);
    for (int a = 0; a < 3; ++a) {
        enter(w, base(a) + 1, QString::number(200 * (a + 1)));
        switchOn(w, a, 1);
    }
    ticks(w, 5);
    for (int a = 0; a < 3; ++a)
        ASSERT_TRUE(moduleEnabled(a)) << a;

    // The answer is scripted before the window is closed, because closeWindow asks its question at
    // once when axes are on.
    script.answerMessage(shell::MsgResult::Cancel);
    w.closeWindow();
    QApplication::processEvents();
    EXPECT_TRUE(w.Active()) << "Cancel keeps the window";
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].title, QStringLiteral("Close Startup window"));

    script.answerMessage(shell::MsgResult::Ok);
    w.closeWindow();
    QApplication::processEvents();
    EXPECT_FALSE(w.Active());
    // Lets the frames sent on closing reach the module, whose outputs are checked next; the
    // commands alone would not prove that the drives took them.
    chain->step(50ms);
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(enableBytes(a), (std::vector<int>{0x80, 0x00})) << a;
        EXPECT_FALSE(moduleEnabled(a)) << a;
    }
}

TEST_F(StartupWindowTest, WithoutOperationalNodeProcessDataGoesOffAndThePollShows)
{
    connectModule();
    VOKStartupFrm& w = open();
    operational(w);
    w.PDOOnChk(0)->click();
    ASSERT_TRUE(w.cycle().axis(0).PdoOn);
    // No poll runs in this test. The values a poll would bring are set directly, and one refresh
    // has to take in both the new node state and these values.
    shell::shared().NodeState = 127;
    actual().Axis[0].Velocity = 77;
    actual().DigitalOutValue = 0;
    w.RefreshTimer_Timer();
    EXPECT_EQ(w.ModeLbl()->text(), QStringLiteral("Pre-Operational"));
    EXPECT_FALSE(w.PDOOnChk(0)->isEnabled());
    EXPECT_FALSE(w.PDOOnChk(0)->isChecked());
    EXPECT_FALSE(w.cycle().axis(0).PdoOn);
    EXPECT_FALSE(w.LoadLevelProtectionChk(base(0))->isEnabled());
    EXPECT_TRUE(w.OnChk(base(0))->isEnabled());
    // With process data off the labels show the polled values instead of those of the cycle, so
    // the 77 set above appears unchanged.
    EXPECT_EQ(w.AxisLbl(base(0) + 1)->text(), QStringLiteral("77"));
    EXPECT_EQ(shell::BackgroundCode(*w.LED(base(0))), 0x0000FF00u) << "active-low outputs all 0";
    EXPECT_EQ(shell::BackgroundCode(*w.LED(base(0) + 1)), 0x000000FFu);

    // Without a known module the window is offline whatever the node state says: that is still 127
    // here. The cycle stops, the labels are emptied and the buttons are disabled.
    shell::shared().DeviceProfile = 0;
    w.RefreshTimer_Timer();
    EXPECT_FALSE(w.cycleRunning());
    EXPECT_EQ(w.ModeLbl()->text(), QStringLiteral("Offline"));
    EXPECT_EQ(w.AxisLbl(base(0) + 1)->text(), QString());
    EXPECT_FALSE(w.ModeBtn(0)->isEnabled());
    EXPECT_FALSE(w.HWdefineBtn()->isEnabled());
    EXPECT_FALSE(w.OnChk(base(0))->isEnabled());
}

TEST_F(StartupWindowTest, AnOpenTuningWindowTakesTheAxisProcessData)
{
    connectModule();
    VOKStartupFrm& w = open();
    operational(w);
    w.PDOOnChk(1)->click();
    // OpenTuning counts axes from 0, like PDOOnChk. The start-up window notices at its next
    // refresh: it releases the axis's process data and shows a label where the button is hidden.
    // The other axes keep theirs.
    window->OpenTuning(1);
    QApplication::processEvents();
    w.RefreshTimer_Timer();
    EXPECT_FALSE(w.PDOOnChk(1)->isChecked());
    EXPECT_TRUE(w.PDOOnChk(1)->isHidden());
    EXPECT_FALSE(w.Label1(1)->isHidden());
    EXPECT_FALSE(w.PDOOnChk(0)->isHidden());
}

TEST_F(StartupWindowTest, KeysStepNegateAndFilterTheBoxes)
{
    connectModule();
    VOKStartupFrm& w = open();
    enter(w, base(0) + 1, "1000");
    // Each role has its own step: velocity moves by 50, the time by 0.5 (3 becomes 3.5, stored as
    // 35) and torque by 10 (5 becomes -5, stored as -50).
    QTest::keyClick(w.AxisTxt(base(0) + 1), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(shell::model().StartupSettings[0].Values[1], 1050);
    enter(w, base(0) + 8, "3");
    QTest::keyClick(w.AxisTxt(base(0) + 8), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(shell::model().StartupSettings[0].Values[8], 35);
    enter(w, base(0), "5");
    QTest::keyClick(w.AxisTxt(base(0)), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(shell::model().StartupSettings[0].Values[0], -50);
    QTest::keyClick(w.AxisTxt(base(0)), Qt::Key_Space);
    EXPECT_EQ(shell::model().StartupSettings[0].Values[0], 50);
    EXPECT_EQ(w.AxisTxt(base(0))->text(), QStringLiteral("5.0"));
    // An unused step steps from 0.
    enter(w, base(0) + 5, "");
    // An empty step is stored as -1, a mark and not a value. Stepping has to start from 0 and give
    // 50; counting from the mark would give 49.
    QTest::keyClick(w.AxisTxt(base(0) + 5), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(shell::model().StartupSettings[0].Values[5], 50);
    // Letters act on the current axis instead of reaching the box.
    w.AxisTxt(base(1) + 1)->setText(QString());
    w.AxisTxt_GotFocus(base(1) + 1);
    // Entering the box makes its axis the current one. The text is emptied once more after that,
    // so that a letter getting through to the box would be seen.
    w.AxisTxt(base(1) + 1)->setText(QString());
    QTest::keyClick(w.AxisTxt(base(1) + 1), Qt::Key_T);
    EXPECT_EQ(w.AxisTxt(base(1) + 1)->text(), QString());
    EXPECT_TRUE(w.AxisOpt(base(1))->isChecked());
    EXPECT_EQ(shell::model().StartupSettings[1].Mode, 0);
    EXPECT_EQ(odNumber(setIndex(1), 0x15), 1);
}

TEST_F(StartupWindowTest, CtrlAOrEnteringABoxSelectsItsTextSoThatTypingReplacesIt)
{
    connectModule();
    VOKStartupFrm& w = open();
    QLineEdit* box = w.AxisTxt(base(0));
    enter(w, base(0), "0");
    ASSERT_EQ(box->text(), QStringLiteral("0.0"));
    box->setFocus();
    QApplication::processEvents();
    // Entering the box has already selected the text. The selection is dropped and the cursor put
    // at the end, so that Ctrl+A alone accounts for the selection checked next.
    box->deselect();
    box->end(false);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(box->selectedText(), QStringLiteral("0.0"));
    QTest::keyClicks(box, "3");
    // While typing, the box holds the raw text. Only Return stores it, as 30 in units of 0.1 %.
    EXPECT_EQ(box->text(), QStringLiteral("3"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(shell::model().StartupSettings[0].Values[0], 30);

    // Entering a box selects its text.
    w.AxisTxt(base(0) + 1)->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(w.AxisTxt(base(0) + 1)->selectedText(), w.AxisTxt(base(0) + 1)->text());
    QTest::keyClicks(w.AxisTxt(base(0) + 1), "75");
    QTest::keyClick(w.AxisTxt(base(0) + 1), Qt::Key_Return);
    EXPECT_EQ(shell::model().StartupSettings[0].Values[1], 75);
}

// Texts that are no numbers, pasted into a set-value box (the key filter
// keeps them from being typed): stored as 0, as any text that is no number,
// and the drive is commanded no torque.
TEST_F(StartupWindowTest, PastedTextThatIsNoNumberStoresZeroAndCommandsNoTorque)
{
    connectModule();
    VOKStartupFrm& w = open();
    operational(w);
    QLineEdit* box = w.AxisTxt(base(0));
    for (const char* text : {"NaN", "nan", "inf", "-inf", "Infinity"}) {
        SCOPED_TRACE(text);
        // A value other than 0 is stored before each text, so that the 0 checked below comes from
        // this paste and not from the round before.
        enter(w, base(0), "50");
        QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
        box->setFocus();
        box->selectAll();
        box->paste();   // as the context menu's Paste does
        ASSERT_EQ(box->text(), QString::fromLatin1(text));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(shell::model().StartupSettings[0].Values[0], 0);
        EXPECT_EQ(box->text(), QStringLiteral("0.0"));
    }
    // The box still holds the 0 of the last pasted text, so torque mode now commands exactly that
    // value.
    switchOn(w, 0, 0);
    ticks(w, 3);
    std::optional<sim::CanFrame> last;
    for (const WireEntry& e : chain->wire())
        if (e.fromAdapter && e.frame.id == 0x201u)
            last = e.frame;
    ASSERT_TRUE(last) << "the command went out";
    // The axis must be switched on for the check to mean anything: a command that switches it off
    // could carry 0 as well.
    EXPECT_EQ(last->data[0], 0x80);
    EXPECT_EQ(std::int16_t(last->data[2] | last->data[3] << 8), 0) << "no torque";
}

// A new workspace has no axes; the module is connected while the window is
// open, and the window lays itself out for the workspace's 0 axes while the
// question to actualize the workspace is open. After "Yes" the next
// activation lays it out for the workspace's axes.
TEST_F(StartupWindowTest, EveryActivationLaysTheFramesOutForTheWorkspacesAxes)
{
    ASSERT_EQ(shell::model().WorkspaceModul.AxesNum, 0);
    VOKStartupFrm& w = open();
    // The module is attached by hand because connectModule would also copy it into the workspace,
    // and the test needs the time in between.
    attach(ModuleDescription{.options = {"PdoPeriodMs=10"}});
    comm::UploadAllParameters();
    ASSERT_NE(shell::shared().DeviceProfile, 0);
    // The device is known by now, but the frames go by the workspace, which still has no axes, so
    // all three stay disabled.
    w.RefreshTimer_Timer();
    for (int n = 1; n <= 3; ++n)
        ASSERT_FALSE(w.Frame(n)->isEnabled()) << n;
    comm::CopyDeviceToWorkspace();
    w.RefreshTimer_Timer();

    window->OpenTuning(0);   // another window is activated, then this one again
    QApplication::processEvents();
    window->ShowForm(shell::FormId::VOKStartupFrm);
    QApplication::processEvents();
    for (int n = 1; n <= 3; ++n) {
        EXPECT_TRUE(w.Frame(n)->isEnabled()) << n;
        EXPECT_TRUE(w.OnChk(10 * n)->isEnabled()) << n;
    }
}

TEST_F(StartupWindowTest, WithoutNodeGuardingTheStateLabelsHintNamesMaster)
{
    connectModule();
    window->resize(1024, 720);   // the main window's first size
    VOKStartupFrm& w = open();
    shell::shared().NodeState = 254;   // no master guards the node
    w.RefreshTimer_Timer();
    EXPECT_EQ(w.ModeLbl()->text(), QStringLiteral("Undefined"));
    EXPECT_FALSE(w.PDOOnChk(0)->isEnabled());
    shell::StatusPanel* status = window->panel("Status");
    status->setText(QString());
    const QPointF at(2, 2);
    // The hint appears in the status panel when the mouse moves over the label. The event is made
    // by hand as there is no real pointer, and the panel is emptied first so that an older text
    // cannot pass.
    QMouseEvent move(QEvent::MouseMove, at, w.ModeLbl()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w.ModeLbl(), &move);
    QApplication::processEvents();
    const QString hint = status->text();
    EXPECT_TRUE(hint.contains("\"Master\" ticked in the communication window")) << hint.toStdString();
    const QLabel* shown = nullptr;
    // The panel draws its text in a label inside it. That label is found by its text, so that the
    // width of the hint in its font can be compared with the room it really has.
    for (const QLabel* label : status->findChildren<QLabel*>())
        if (label->text() == hint)
            shown = label;
    ASSERT_NE(shown, nullptr);
    EXPECT_GE(shown->contentsRect().width(), shown->fontMetrics().horizontalAdvance(hint)) << "cut short";
}

TEST_F(StartupWindowTest, TheWindowFitsTheMainWindowWithEveryTextWhole)
{
    connectModule();
    window->resize(1024, 720);   // the main window's first size
    VOKStartupFrm& w = open();
    QApplication::processEvents();
    // The form sits in an MDI sub-window, and that frame with its title and borders is what has to
    // fit into the main window's viewport.
    auto* frame = qobject_cast<QMdiSubWindow*>(w.parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_LE(frame->frameGeometry().bottom(), window->mdiArea()->viewport()->height());
    EXPECT_LE(frame->frameGeometry().right(), window->mdiArea()->viewport()->width());
    int texts = 0;
    for (const QWidget* control : w.findChildren<QWidget*>()) {
        const auto* label = qobject_cast<const QLabel*>(control);
        const auto* button = qobject_cast<const QAbstractButton*>(control);
        const QString text = label ? label->text() : button ? button->text() : QString();
        if (text.isEmpty() || control->isHidden())
            continue;
        ++texts;
        SCOPED_TRACE(text.toStdString());
        // The width is held against the full size hint, which leaves room for the whole text; for
        // the height the minimum hint is enough.
        EXPECT_GE(control->width(), control->sizeHint().width());
        EXPECT_GE(control->height(), control->minimumSizeHint().height());
        EXPECT_TRUE(w.rect().contains(QRect(control->mapTo(&w, QPoint(0, 0)), control->size())));
    }
    // Guards against a loop that passes because it found little to check: more than 75 visible
    // texts must have been looked at.
    EXPECT_GT(texts, 3 * 25) << "the axis frames' captions among them";
}

TEST_F(StartupWindowTest, EveryActualValueHasRoomForItsWidestValue)
{
    connectModule();
    window->resize(1024, 720);   // the main window's first size
    VOKStartupFrm& w = open();
    w.RefreshTimer_Timer();
    QApplication::processEvents();
    // The places are taken before the wide values arrive, to show later that no label had to grow.
    // With five labels per axis, label 3 of axis 1 is entry 5 * 1 + 3 = 8.
    std::vector<QRect> places;
    for (int a = 0; a < 3; ++a)
        for (int k = 0; k < 5; ++k)
            places.push_back(w.AxisLbl(base(a) + k)->geometry());
    // The lowest value of each object: the most digits with the sign.
    struct Case {
        int sub;
        int label;   // role within the axis
        QString shown;
    };
    // The lowest 32-bit value is -2147483648. Torque and load levels are kept in tenths, so the
    // same number is shown there with a point before its last digit.
    const Case cases[] = {
        {3, 4, "-2147483648"},    // position [counts]
        {4, 1, "-2147483648"},    // velocity [rpm]
        {5, 0, "-214748364.8"},   // torque [Nm]
        {6, 3, "-214748364.8"},   // motor load level [%]
        {7, 2, "-214748364.8"},   // drive load level [%]
    };
    chain->node().withModule([&](ServoModule& m) {
        for (int a = 0; a < 3; ++a)
            for (const Case& c : cases)
                m.dictionary().find(statusIndex(a), std::uint8_t(c.sub))->setNumber(INT32_MIN);
    });
    do   // up to the slow pass, which reads the load levels
        poll.PollDevice(true);
    while (poll.PollCounter() != 0);
    w.RefreshTimer_Timer();
    QApplication::processEvents();
    for (int a = 0; a < 3; ++a)
        for (const Case& c : cases) {
            const QLabel* label = w.AxisLbl(base(a) + c.label);
            SCOPED_TRACE(testing::Message() << "axis " << a << ", sub " << c.sub);
            EXPECT_EQ(QString(label->text()).replace(',', '.'), c.shown) << "in any locale's decimal form";
            EXPECT_GE(label->width(), label->sizeHint().width()) << "digits cut off";
            EXPECT_EQ(label->geometry(), places[static_cast<std::size_t>(5 * a + c.label)]) << "the box had to grow";
        }
}

// The share of a button's pixels that change clearly when it is pressed in.
double pressedInChange(QPushButton* button)
{
    // setChecked would otherwise emit the button's signals and really switch an axis or its
    // process data while only its picture is wanted.
    const QSignalBlocker quiet(button);   // only the look, nothing switched
    const bool was = button->isChecked();
    button->setChecked(false);
    const QImage released = button->grab().toImage();
    button->setChecked(true);
    const QImage pressed = button->grab().toImage();
    // The button gets its former state back while its signals are still blocked, so the window
    // never hears of the change.
    button->setChecked(was);
    int changed = 0;
    for (int y = 0; y < released.height(); ++y)
        for (int x = 0; x < released.width(); ++x) {
            const QColor a = released.pixelColor(x, y);
            const QColor b = pressed.pixelColor(x, y);
            // The differences of the three colour channels are added up, to at most 765. The limit
            // of 120 leaves out slight shading, so only pixels that change clearly are counted.
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 120)
                ++changed;
        }
    return double(changed) / (released.width() * released.height());
}

TEST_F(StartupWindowTest, EverySwitchButtonLooksPressedInWhenItIsOn)
{
    connectModule();
    VOKStartupFrm& w = open();
    operational(w);
    window->OpenTuning(0);
    QApplication::processEvents();
    auto* tuning = window->findChild<startup_tuning::TuningFrm*>();
    ASSERT_NE(tuning, nullptr);
    tuning->TxPDOon()->setEnabled(true);   // as in a process-data mode
    const std::pair<const char*, QPushButton*> buttons[] = {
        {"(O)n", w.OnChk(base(0))},
        {"Axis 2 TxPDO On", w.PDOOnChk(1)},
        {"Motor ON", tuning->OnChk()},
        {"TxPDO on", tuning->TxPDOon()},
    };
    for (const auto& [name, button] : buttons) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(button->isEnabled());
        EXPECT_GT(pressedInChange(button), 0.5) << "pressed in and released look alike";
        // Disabled buttons are often drawn paler, which could hide the pressed look, so it is
        // measured again. The button is enabled afterwards to leave it as it was found.
        button->setEnabled(false);
        EXPECT_GT(pressedInChange(button), 0.5) << "disabled";
        button->setEnabled(true);
    }
}

TEST_F(StartupWindowTest, AltFunctionKeysSelectTheFramesOfTheWorkspacesAxes)
{
    connectModule(2);
    VOKStartupFrm& w = open();
    EXPECT_EQ(w.CurrentAxis(), -1);
    // F2 stands for the second axis, which is 1 in CurrentAxis and 2 in Frame. Before any key or
    // box picks an axis the current one is -1.
    QTest::keyClick(&w, Qt::Key_F2, Qt::AltModifier);
    EXPECT_EQ(w.CurrentAxis(), 1);
    EXPECT_EQ(shell::BackgroundCode(*w.Frame(2)), 0x00E0E0E0u);
    EXPECT_EQ(shell::BackgroundCode(*w.Frame(1)), shell::ButtonFaceColor);
    QTest::keyClick(&w, Qt::Key_F3, Qt::AltModifier);
    EXPECT_EQ(w.CurrentAxis(), 1) << "the workspace has two axes";
    EXPECT_EQ(shell::BackgroundCode(*w.Frame(3)), shell::ButtonFaceColor);
    // O switches the current axis on.
    QTest::keyClick(&w, Qt::Key_O);
    // The key acts on the current axis, still 1 because F3 was refused. The axis counts as on in
    // the cycle although neither the node is operational nor process data on.
    EXPECT_TRUE(w.OnChk(base(1))->isChecked());
    EXPECT_EQ(w.cycle().axis(1).AxisState, 1);
}

TEST_F(StartupWindowTest, TheHardwareDefinitionButtonOpensItsWindowModally)
{
    connectModule();
    VOKStartupFrm& w = open();
    w.RefreshTimer_Timer();
    QString shown;
    // The handler has to be in place before the click, as a modal dialog holds the click until it
    // is closed. It notes the name of the dialog that came up.
    script.answerDialog([&](QDialog& d) { shown = d.objectName(); });
    w.HWdefineBtn()->click();
    EXPECT_EQ(shown, QStringLiteral("HWdefineFrm"));
}

} // namespace
} // namespace korvane::test
