// Who drives an axis when its process data changes hands, in the composed
// program over the simulated module: the start-up window giving an enabled
// axis's process data up (its TxPDO button released, or the axis's tuning
// window opened from the View menu) switches the axis off on the bus first,
// and the start-up window opened over a tuning window leaves that axis's
// velocity or torque command to the tuning window.
#include "driven_axis_fixture.h"

#include "comm/comm_state.h"
#include "comm/held_objects.h"
#include "comm/parameter_map.h"
#include "comm/nmt_command.h"
#include "monitor/device_poll.h"
#include "shell/core/nmt_commands.h"
#include "startup_tuning/startup_pdo_cycle.h"
#include "startup_tuning/startup_step_response.h"
#include "startup_tuning/windows/startup_window.h"
#include "startup_tuning/windows/tuning_window.h"
#include "support/startup_timers.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <functional>
#include <ostream>
#include <vector>

namespace korvane::test {
namespace {

using namespace std::chrono_literals;
using shell::FormId;
using startup_tuning::TuningFrm;
using startup_tuning::VOKStartupFrm;

constexpr std::uint8_t kModeSub = 0x15;   // VelocityTorqueMode of 0x2010 + 0x10 × axis
constexpr std::uint32_t kSdoRequestId = 0x601;

constexpr std::uint16_t setIndex(int axis) { return std::uint16_t(0x2010 + 0x10 * axis); }

class ProcessDataHandoverTest : public DrivenAxisTest {
public:
    using DrivenAxisTest::kAxis;
    TuningFrm& openTuning() { return openTuningWindow(); }
    // The program's polls until node guarding no longer reports the node operational.
    void pollUntilNotOperational()
    {
        for (int pass = 0; pass < 100 && shell::shared().NodeState == 5; ++pass) {
            chain->step(110ms);
            monitor::devicePoll().PollDevice(false);
        }
        ASSERT_NE(shell::shared().NodeState, 5);
    }

protected:
    // Start queued for the node, then the program's polls until node guarding reports it operational.
    void startNode()
    {
        comm::QueueNodeCommand(comm::commState().NmtQueue, shell::NmtStartNode);
        for (int pass = 0; pass < 100 && shell::shared().NodeState != 5; ++pass) {
            chain->step(110ms);
            monitor::devicePoll().PollDevice(false);
        }
        ASSERT_EQ(shell::shared().NodeState, 5);
        window->RefreshMonitor();
    }
    // Extras > VOK-Startup on the program as it is.
    VOKStartupFrm& startupWindowFromMenu()
    {
        window->menuEntry(QStringLiteral("VOKStartup"))->trigger();
        QApplication::processEvents();
        auto* w = dynamic_cast<VOKStartupFrm*>(window->form(FormId::VOKStartupFrm));
        EXPECT_NE(w, nullptr) << "the start-up window is the real one";
        return *w;
    }
    // View > Tuning > Axis 1; the test runs the window's tick itself.
    TuningFrm& openTuningWindow()
    {
        window->menuEntry(QStringLiteral("TuningAxis(%1)").arg(kAxis))->trigger();
        QApplication::processEvents();
        auto* w = dynamic_cast<TuningFrm*>(window->tuningWindow(kAxis));
        EXPECT_NE(w, nullptr) << "the tuning window is the real one";
        w->PLCTimer()->stop();
        EXPECT_TRUE(w->Active());
        window->RefreshMonitor();   // the device flag and the node's state
        return *w;
    }
    // The commands the adapter sent to the axis.
    std::vector<sim::CanFrame> commandFrames()
    {
        std::vector<sim::CanFrame> sent;
        for (const WireEntry& e : chain->wire())
            if (e.fromAdapter && !e.frame.remote && e.frame.id == kCommandId)
                sent.push_back(e.frame);
        return sent;
    }
    // The axes whose VelocityTorqueMode the adapter wrote, in the order of the writes.
    std::vector<int> modeWrites()
    {
        std::vector<int> axes;
        for (const WireEntry& e : chain->wire()) {
            const auto& d = e.frame.data;
            if (!e.fromAdapter || e.frame.id != kSdoRequestId || (d[0] & 0xE0) != 0x20 || d[3] != kModeSub)
                continue;
            for (int a = 0; a < 3; ++a)
                if (d[1] == (setIndex(a) & 0xFF) && d[2] == setIndex(a) >> 8)
                    axes.push_back(a);
        }
        return axes;
    }
    void tick(TuningFrm& tuning, int count)
    {
        for (int i = 0; i < count; ++i) {
            chain->step(200ms);
            tuning.PLCTimer_Timer();
        }
        chain->settle();
    }
    // The axis's tuning window driving it in mode 0 with a torque command of
    // 10 % (3277), motor and process data on.
    TuningFrm& tuningDrivesTorque()
    {
        connectModule();
        startNode();
        chain->node().withModule([](ServoModule& m) { m.dictionary().find(0x2011, 0x01)->setNumber(0); });
        TuningFrm& tuning = openTuningWindow();
        EXPECT_EQ(tuning.settings().SelectedMode, 0);
        tuning.Mode0VelTrqCbo()->setCurrentIndex(1);
        emit tuning.Mode0VelTrqCbo()->activated(1);
        EXPECT_EQ(odNumber(setIndex(kAxis), kModeSub), 1) << "torque command";
        tuning.Txt(4)->setText(QStringLiteral("10"));
        tuning.Txt_LostFocus(4);
        tuning.OnChk()->click();
        tuning.PLCTimer_Timer();
        tuning.TxPDOon()->click();
        tick(tuning, 3);
        EXPECT_EQ(tuning.LastTxPdo()[0] & 0x80, 0x80);
        EXPECT_EQ(tuning.LastTxPdo()[2] | tuning.LastTxPdo()[3] << 8, 3277);
        EXPECT_TRUE(moduleEnabled());
        return tuning;
    }
};

// The roads that take the start-up window's process data from an axis.
struct Road {
    const char* name;
    std::function<void(ProcessDataHandoverTest&, VOKStartupFrm&)> take;
};

void PrintTo(const Road& road, std::ostream* out) { *out << road.name; }

class ProcessDataTakenTest : public ProcessDataHandoverTest, public testing::WithParamInterface<Road> {};

TEST_P(ProcessDataTakenTest, AnEnabledAxisIsSwitchedOffOnTheBusAndItsOnButtonReleased)
{
    connectModule();
    startNode();
    VOKStartupFrm& w = startupWindowFromMenu();
    w.RefreshTimer_Timer();
    w.AxisTxt(kBase + 1)->setText(QStringLiteral("300"));
    w.AxisTxt_LostFocus(kBase + 1);
    w.PDOOnChk(kAxis)->click();
    w.OnChk(kBase)->click();
    runStartupTimers(*chain, w, 5);
    ASSERT_TRUE(moduleEnabled());
    ASSERT_EQ(w.cycle().commandFrame()[0], 0x80);
    const std::vector<std::uint8_t> enabling(w.cycle().commandFrame().begin(), w.cycle().commandFrame().end());

    chain->clearWire();
    GetParam().take(*this, w);
    chain->settle();
    const std::vector<sim::CanFrame> sent = commandFrames();
    ASSERT_EQ(sent.size(), 1u) << "one disabling command";
    std::vector<std::uint8_t> disabling = enabling;
    disabling[0] = 0x00;
    EXPECT_EQ(std::vector<std::uint8_t>(sent[0].data.begin(), sent[0].data.begin() + sent[0].dataBytes()), disabling)
        << "the last command without its enable";
    EXPECT_FALSE(w.PDOOnChk(kAxis)->isChecked());
    EXPECT_FALSE(w.OnChk(kBase)->isChecked()) << "(O)n released";
    EXPECT_EQ(w.cycle().axis(kAxis).AxisState, startup_tuning::AxisOff);
    chain->step(50ms);
    EXPECT_FALSE(moduleEnabled());

    // Nothing further goes out for the axis, and closing has nothing to ask.
    runStartupTimers(*chain, w, 3);
    EXPECT_EQ(commandFrames().size(), 1u);
    w.closeWindow();
    QApplication::processEvents();
    EXPECT_FALSE(w.Active());
    EXPECT_TRUE(ui.messages().empty());
    chain->step(50ms);
    EXPECT_FALSE(moduleEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Roads, ProcessDataTakenTest,
    testing::Values(Road{"TxPdoButtonReleased", [](ProcessDataHandoverTest&, VOKStartupFrm& w) {
                             w.PDOOnChk(ProcessDataHandoverTest::kAxis)->click();
                         }},
                    Road{"TuningWindowOpenedFromTheViewMenu", [](ProcessDataHandoverTest& t, VOKStartupFrm& w) {
                             t.openTuning();
                             // The start-up window's refresh finds the tuning window open.
                             w.RefreshTimer_Timer();
                             EXPECT_TRUE(w.PDOOnChk(ProcessDataHandoverTest::kAxis)->isHidden());
                         }}),
    [](const testing::TestParamInfo<Road>& info) { return std::string(info.param.name); });

// The roads above and the node leaving operational, with the protection
// switched off in the start-up window and a module that answers its writes or not.
struct ProtectionCase {
    Road road;
    bool moduleSilent;
};

void PrintTo(const ProtectionCase& c, std::ostream* out) { *out << c.road.name << (c.moduleSilent ? "Silent" : ""); }

class ProtectionGivenBackTest : public ProcessDataHandoverTest, public testing::WithParamInterface<ProtectionCase> {};

TEST_P(ProtectionGivenBackTest, AnAxisGivenUpWithoutClosingGetsItsProtectionBackWithoutABox)
{
    connectModule();
    startNode();
    VOKStartupFrm& w = startupWindowFromMenu();
    w.RefreshTimer_Timer();
    w.AxisTxt(kBase + 1)->setText(QStringLiteral("300"));
    w.AxisTxt_LostFocus(kBase + 1);
    w.LoadLevelProtectionChk(kBase)->click();
    ASSERT_EQ(odNumber(kSetIndex, 0x16), -1000) << "protection off";
    w.PDOOnChk(kAxis)->click();
    w.OnChk(kBase)->click();
    runStartupTimers(*chain, w, 5);
    ASSERT_TRUE(moduleEnabled());
    if (GetParam().moduleSilent) {
        setFault(kSetIndex, 0x16, {sim::vok::SdoFault::Kind::Silence});
        setFault(kSetIndex, 0x17, {sim::vok::SdoFault::Kind::Silence});
    }
    ui.clear();

    GetParam().road.take(*this, w);
    chain->settle();
    // "(D)isabled" unticked once the module took the write, ticked while it may still have it off.
    EXPECT_EQ(w.LoadLevelProtectionChk(kBase)->isChecked(), GetParam().moduleSilent);
    EXPECT_TRUE(ui.messages().empty()) << "no box";
    if (GetParam().moduleSilent) {
        const std::vector<comm::SdoErrorEntry> listed = errors();
        EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](const comm::SdoErrorEntry& e) {
            return e.ObjectKey == 0x201016;
        })) << "the failed read before the write is in the SDO error list";
        // Still off in the module: held, so that a Store keeps nothing of it,
        // until the module answers and takes it back.
        EXPECT_TRUE(comm::protectionHeldOff(kAxis));
        setFault(kSetIndex, 0x16, {});
        setFault(kSetIndex, 0x17, {});
        for (int pass = 0; pass < 40 && !protectionOn(); ++pass) {
            chain->step(110ms);
            monitor::devicePoll().PollDevice(false);
            w.RefreshTimer_Timer();
        }
        EXPECT_TRUE(protectionOn()) << "given back once the module answers";
        EXPECT_FALSE(comm::protectionHeldOff(kAxis));
        EXPECT_FALSE(w.LoadLevelProtectionChk(kBase)->isChecked());
    } else {
        EXPECT_TRUE(protectionOn());
    }
    chain->step(50ms);
    EXPECT_FALSE(moduleEnabled());
}

const Road kTxPdoReleased{"TxPdoButtonReleased", [](ProcessDataHandoverTest&, VOKStartupFrm& w) {
                              w.PDOOnChk(ProcessDataHandoverTest::kAxis)->click();
                          }};
const Road kTuningOpened{"TuningWindowOpenedFromTheViewMenu", [](ProcessDataHandoverTest& t, VOKStartupFrm& w) {
                             t.openTuning();
                             w.RefreshTimer_Timer();
                         }};
// Init: pre-operational, where the module still answers SDO requests.
const Road kNodeLeftOperational{"NodeLeftOperational", [](ProcessDataHandoverTest& t, VOKStartupFrm& w) {
                                    w.ModeBtn(3)->click();
                                    t.pollUntilNotOperational();
                                    w.RefreshTimer_Timer();
                                }};

INSTANTIATE_TEST_SUITE_P(Roads, ProtectionGivenBackTest,
                         testing::Values(ProtectionCase{kTxPdoReleased, false}, ProtectionCase{kTxPdoReleased, true},
                                         ProtectionCase{kTuningOpened, false}, ProtectionCase{kTuningOpened, true},
                                         ProtectionCase{kNodeLeftOperational, false},
                                         ProtectionCase{kNodeLeftOperational, true}),
                         [](const testing::TestParamInfo<ProtectionCase>& info) {
                             return std::string(info.param.road.name) + (info.param.moduleSilent ? "Silent" : "");
                         });

TEST_F(ProcessDataHandoverTest, TheStartupWindowWritesNoModeForAnAxisItsTuningWindowDrives)
{
    TuningFrm& tuning = tuningDrivesTorque();
    ASSERT_FALSE(HasFailure());

    // Extras > VOK-Startup: the other axes get the velocity mode, this one keeps the torque command.
    chain->clearWire();
    VOKStartupFrm& w = startupWindowFromMenu();
    chain->settle();
    EXPECT_EQ(modeWrites(), (std::vector<int>{1, 2}));
    EXPECT_EQ(odNumber(setIndex(kAxis), kModeSub), 1);
    EXPECT_EQ(odNumber(setIndex(1), kModeSub), 0);
    EXPECT_EQ(tuning.Mode0VelTrqCbo()->currentText(), QStringLiteral("Torque command"));
    EXPECT_EQ(tuning.settings().mode0veltrqmode, 1);

    // Neither the axis's mode buttons nor its (O)n write a mode; the next axis's still do.
    w.RefreshTimer_Timer();
    chain->clearWire();
    for (int k = 0; k < 3; ++k)
        w.AxisOpt(kBase + k)->click();
    w.OnChk(kBase)->click();
    EXPECT_FALSE(w.OnChk(kBase)->isChecked()) << "the axis is the tuning window's";
    EXPECT_EQ(w.cycle().axis(kAxis).AxisState, startup_tuning::AxisOff);
    w.AxisOpt(20)->click();
    chain->settle();
    EXPECT_EQ(modeWrites(), std::vector<int>{1});
    EXPECT_EQ(odNumber(setIndex(kAxis), kModeSub), 1);
    EXPECT_EQ(odNumber(setIndex(1), kModeSub), 1);
    EXPECT_TRUE(ui.messages().empty());
}

// (O)n pressed before the axis's process data, then the axis's tuning window
// opened and closed: the tuning window wrote the drive's command meanwhile,
// so (O)n is released when it takes the axis, and "TxPDO On" afterwards
// shows no axis on that the drive does not run.
TEST_F(ProcessDataHandoverTest, ATuningWindowTakingTheAxisReleasesTheStartupWindowsOnButton)
{
    connectModule();
    startNode();
    VOKStartupFrm& w = startupWindowFromMenu();
    w.RefreshTimer_Timer();
    w.OnChk(kBase)->click();
    ASSERT_TRUE(w.OnChk(kBase)->isChecked());
    ASSERT_FALSE(w.PDOOnChk(kAxis)->isChecked());

    TuningFrm& tuning = openTuningWindow();
    w.RefreshTimer_Timer();
    EXPECT_FALSE(w.OnChk(kBase)->isChecked()) << "the axis is the tuning window's";
    tuning.closeWindow();
    QApplication::processEvents();
    w.RefreshTimer_Timer();

    w.PDOOnChk(kAxis)->click();
    runStartupTimers(*chain, w, 5);
    EXPECT_FALSE(w.OnChk(kBase)->isChecked());
    EXPECT_FALSE(moduleEnabled());
}

TEST_F(ProcessDataHandoverTest, ReleasingTheTuningWindowsTxPdoSwitchesAnAxisThatIsOnOffFirst)
{
    TuningFrm& tuning = tuningDrivesTorque();
    ASSERT_FALSE(HasFailure());
    const startup_tuning::PdoFrame enabling = tuning.LastTxPdo();

    chain->clearWire();
    tuning.TxPDOon()->click();
    chain->settle();
    startup_tuning::PdoFrame disabling = enabling;
    disabling[0] = static_cast<std::uint8_t>(disabling[0] & ~0x80);
    const std::vector<sim::CanFrame> sent = commandFrames();
    ASSERT_EQ(sent.size(), 1u) << "one disabling command";
    EXPECT_EQ(sent[0].data, disabling) << "the last command without its enable";
    EXPECT_FALSE(tuning.OnChk()->isChecked()) << "Motor ON released";
    EXPECT_EQ(tuning.settings().OnState, 0);
    chain->step(50ms);
    EXPECT_FALSE(moduleEnabled());

    // Nothing further goes out, also when the window closes.
    tick(tuning, 3);
    tuning.closeWindow();
    QApplication::processEvents();
    chain->settle();
    EXPECT_EQ(commandFrames().size(), 1u);
    EXPECT_FALSE(moduleEnabled());
}

// The road of a random walk: axis 1's tuning window left with "TxPDO on"
// pressed at its close sends its command (without the enable) from its first
// tick on reopening, which may come before the start-up window's refresh
// gives the axis up. The start-up window's cycle, stepping its step response
// meanwhile, must not enable the axis again after it.
TEST_F(ProcessDataHandoverTest, TheStartupWindowsCycleSendsNoEnablingCommandOnceTheTuningWindowTookTheAxis)
{
    connectModule();
    startNode();
    TuningFrm& tuning = openTuningWindow();
    tuning.PLCTimer_Timer();   // offers "TxPDO on" on the operational node
    tuning.TxPDOon()->click();
    tick(tuning, 1);
    tuning.closeWindow();
    QApplication::processEvents();
    ASSERT_TRUE(tuning.TxPDOon()->isChecked()) << "kept pressed in the closed window";

    VOKStartupFrm& w = startupWindowFromMenu();
    w.RefreshTimer_Timer();
    w.AxisOpt(kBase + startup_tuning::StepResponseMode)->click();
    // Two steps in turn, the others not used.
    const int firstStep = kBase + startup_tuning::StepResponse::FirstStep;
    type(w, firstStep, QStringLiteral("300"));
    type(w, firstStep + 1, QStringLiteral("600"));
    for (int box = firstStep + 2; box <= kBase + startup_tuning::StepResponse::LastStep; ++box)
        type(w, box, QString());
    type(w, kTorqueLimitBox, QStringLiteral("20"));
    type(w, kBase + startup_tuning::StepResponse::TimePerStep, QStringLiteral("0.1"));
    w.PDOOnChk(kAxis)->click();
    w.OnChk(kBase)->click();
    runStartupTimers(*chain, w, 5);
    ASSERT_TRUE(moduleEnabled());

    chain->clearWire();
    TuningFrm& reopened = openTuningWindow();
    ASSERT_TRUE(reopened.TxPDOon()->isChecked());
    ASSERT_FALSE(reopened.OnChk()->isChecked());
    tick(reopened, 1);                  // its tick before the start-up window's
    runStartupTimers(*chain, w, 1);     // a step due: the cycle, then the refresh
    chain->settle();

    const std::vector<int> sent = commandBytes();
    ASSERT_GE(sent.size(), 2u) << "the tuning window's command and the start-up window's disable";
    EXPECT_TRUE(std::none_of(sent.begin(), sent.end(), [](int control) { return (control & kEnableBit) != 0; }))
        << "no window drives the axis on";
    EXPECT_FALSE(w.PDOOnChk(kAxis)->isChecked());
    EXPECT_FALSE(w.OnChk(kBase)->isChecked());
    chain->step(50ms);
    EXPECT_FALSE(moduleEnabled());
}

} // namespace
} // namespace korvane::test
