// NMT commands sent while a window drives an axis, in the composed program
// over the simulated module: a command that takes the node out of
// operational (stop, pre-operational, either reset), from the start-up
// window's buttons or the NMT dialog, to the node or to every node, first
// withdraws the axis on the bus and releases the window's on switch; the
// windows take the node as not operational until the poll shows its state
// again, and a later Start switches nothing on. After a reset node the
// start-up window holds a protection it switched off until the module took
// it back.
#include "driven_axis_fixture.h"

#include "comm/comm_state.h"
#include "comm/nmt_command.h"
#include "comm/sdo_error_list.h"
#include "comm/windows/nmt_command_window.h"
#include "shell/core/sdo_error_kinds.h"
#include "monitor/device_poll.h"
#include "shell/core/nmt_commands.h"
#include "shell/ui/color_code.h"
#include "startup_tuning/windows/startup_window.h"
#include "startup_tuning/windows/tuning_window.h"
#include "support/startup_timers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>

namespace korvane::test {
namespace {

using namespace std::chrono_literals;
using startup_tuning::TuningFrm;
using startup_tuning::VOKStartupFrm;

enum class Driver { StartupWindow, TuningWindow };
enum class Road { StartupButton, NmtDialog, NmtDialogAllNodes };

struct NmtCase {
    const char* name;
    Driver driver;
    Road road;
    int button;   // ModeBtn of the start-up window, or OPBtn of the NMT dialog
    std::uint8_t command;
};

void PrintTo(const NmtCase& c, std::ostream* os) { *os << c.name; }

const NmtCase kCases[] = {
    {"StartupStop", Driver::StartupWindow, Road::StartupButton, 1, shell::NmtStopNode},
    {"StartupReset", Driver::StartupWindow, Road::StartupButton, 2, shell::NmtResetNode},
    {"StartupInit", Driver::StartupWindow, Road::StartupButton, 3, shell::NmtEnterPreOperational},
    {"DialogStopAllNodes", Driver::StartupWindow, Road::NmtDialogAllNodes, 1, shell::NmtStopNode},
    {"DialogResetCommunication", Driver::StartupWindow, Road::NmtDialog, 4, shell::NmtResetCommunication},
    {"DialogPreOperationalUnderTuning", Driver::TuningWindow, Road::NmtDialog, 2, shell::NmtEnterPreOperational},
    {"DialogResetNodeAllNodesUnderTuning", Driver::TuningWindow, Road::NmtDialogAllNodes, 3, shell::NmtResetNode},
    {"StartupStopUnderTuning", Driver::TuningWindow, Road::StartupButton, 1, shell::NmtStopNode},
};

class NmtUnderDriveTest : public DrivenAxisTest, public ::testing::WithParamInterface<NmtCase> {
protected:
    static constexpr std::uint32_t kLampDark = 0x00004000;   // "Axis enabled" unlit
    static constexpr int kOtherBase = 20;   // axis 2's start-up frame

    VOKStartupFrm* startupWindow() const
    {
        return dynamic_cast<VOKStartupFrm*>(window->form(shell::FormId::VOKStartupFrm));
    }
    // The road's button; the command waits in the queue for the poll.
    void queueCommand(const NmtCase& c)
    {
        if (c.road == Road::StartupButton) {
            if (!startupWindow())
                window->menuEntry(QStringLiteral("VOKStartup"))->trigger();
            startupWindow()->ModeBtn(c.button)->click();
            return;
        }
        window->menuEntry(QStringLiteral("OPMODE"))->trigger();
        QApplication::processEvents();
        auto* dialog = dynamic_cast<comm::OPModeFrm*>(window->form(shell::FormId::OPModeFrm));
        ASSERT_NE(dialog, nullptr) << "the NMT dialog is the real one";
        dialog->AllNodeChk()->setChecked(c.road == Road::NmtDialogAllNodes);
        if (c.road == Road::NmtDialogAllNodes)
            ui.answerMessage(shell::MsgResult::Yes);
        dialog->OPBtn(c.button)->click();
    }
    // Where the NMT frame stands among the adapter's frames on the wire; -1 when it is not there.
    int nmtFrameAt(std::uint8_t command)
    {
        int at = 0;
        for (const WireEntry& e : chain->wire()) {
            if (!e.fromAdapter)
                continue;
            if (e.frame.id == 0 && e.frame.data[0] == command)
                return at;
            ++at;
        }
        return -1;
    }
    // The commands to axis 1 before and after the adapter's frame number `at`.
    std::pair<std::vector<Command>, std::vector<Command>> commandsAround(int at)
    {
        std::pair<std::vector<Command>, std::vector<Command>> split;
        int i = 0;
        for (const WireEntry& e : chain->wire()) {
            if (!e.fromAdapter)
                continue;
            if (!e.frame.remote && e.frame.id == kCommandId)
                (i < at ? split.first : split.second)
                    .push_back({e.frame.data[0], e.frame.data[1],
                                static_cast<std::int16_t>(e.frame.data[2] | e.frame.data[3] << 8)});
            ++i;
        }
        return split;
    }
    static bool anyEnables(const std::vector<Command>& commands)
    {
        for (const Command& c : commands)
            if (c.control & kEnableBit)
                return true;
        return false;
    }
};

TEST_P(NmtUnderDriveTest, TheAxisIsWithdrawnBeforeTheCommandAndNothingComesBackOn)
{
    const NmtCase c = GetParam();
    VOKStartupFrm* startup = nullptr;
    TuningFrm* tuning = nullptr;
    if (c.driver == Driver::StartupWindow) {
        startup = &axisOnInStartupWindow();
        // Another axis's protection off, the axis not on.
        startup->LoadLevelProtectionChk(kOtherBase)->click();
        ASSERT_EQ(odNumber(0x2020, 0x16), -1000);
    } else {
        tuning = &axisOnInTuningWindow();
    }
    chain->clearWire();
    queueCommand(c);

    // What the windows show while the command settles.
    struct Seen {
        bool on = true;
        bool processData = true;
        QString state;
        bool processDataEnabled = true;
        bool lampLit = true;
        QString velocity;
    };
    std::optional<Seen> meanwhile;
    host.onEvents = [&] {
        if (meanwhile || nmtFrameAt(c.command) < 0)
            return;
        Seen seen;
        if (startup) {
            startup->RefreshTimer_Timer();
            seen = {startup->OnChk(kBase)->isChecked(), startup->PDOOnChk(kAxis)->isChecked(),
                    startup->ModeLbl()->text(), startup->PDOOnChk(kAxis)->isEnabled(),
                    shell::BackgroundCode(*startup->LED(kBase)) != kLampDark, startup->AxisLbl(kBase + 1)->text()};
        } else {
            window->RefreshMonitor();
            tuning->PLCTimer_Timer();
            seen = {tuning->OnChk()->isChecked(), tuning->TxPDOon()->isChecked(), QString(),
                    tuning->TxPDOon()->isEnabled(), tuning->LED(0)->styleSheet().contains(QStringLiteral("rgb(0,255,0)")),
                    QString()};
        }
        meanwhile = seen;
    };
    chain->step(110ms);
    monitor::devicePoll().PollDevice(false);
    host.onEvents = nullptr;

    const int at = nmtFrameAt(c.command);
    ASSERT_GE(at, 0) << "the command went out";
    const auto [before, after] = commandsAround(at);
    ASSERT_FALSE(before.empty()) << "a withdrawal before the command";
    EXPECT_EQ(before.back().control & kEnableBit, 0) << "the last command before it disables";
    EXPECT_FALSE(anyEnables(after)) << "nothing enables the settling node";
    ASSERT_TRUE(meanwhile.has_value()) << "the windows were seen during the wait";
    EXPECT_FALSE(meanwhile->on) << "(O)n / Motor ON released";
    EXPECT_FALSE(meanwhile->processData);
    EXPECT_FALSE(meanwhile->processDataEnabled) << "the node counts as not operational";
    EXPECT_FALSE(meanwhile->lampLit) << "no lamp lit from before the command";
    if (startup) {
        EXPECT_NE(meanwhile->state, QStringLiteral("Operational"));
        EXPECT_EQ(meanwhile->velocity, QString()) << "no velocity from before the command";
    }
    if (startup && c.command == shell::NmtResetNode) {
        EXPECT_TRUE(startup->LoadLevelProtectionChk(kOtherBase)->isChecked()) << "held until the module takes it back";
        startup->RefreshTimer_Timer();
        EXPECT_FALSE(startup->LoadLevelProtectionChk(kOtherBase)->isChecked()) << "the module took its protection";
        EXPECT_EQ(odNumber(0x2020, 0x16), 1000);
    }

    // Start again: nothing switches the axis back on.
    chain->clearWire();
    if (startup) {
        start(*startup);
        runStartupTimers(*chain, *startup, 5);
        EXPECT_FALSE(startup->OnChk(kBase)->isChecked());
    } else {
        comm::SendNmtCommand(comm::NmtModeStart);
        for (int pass = 0; pass < 100 && shell::shared().NodeState != 5; ++pass) {
            chain->step(110ms);
            monitor::devicePoll().PollDevice(false);
        }
        ASSERT_EQ(shell::shared().NodeState, 5);
        for (int tick = 0; tick < 5; ++tick) {
            window->RefreshMonitor();
            chain->step(200ms);
            tuning->PLCTimer_Timer();
            chain->settle();
        }
        EXPECT_FALSE(tuning->OnChk()->isChecked());
    }
    EXPECT_FALSE(anyEnables(commands())) << "no enabling command after Start";
    EXPECT_FALSE(moduleEnabled());
}

INSTANTIATE_TEST_SUITE_P(Roads, NmtUnderDriveTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Stop queued while another station holds the bus: no reply can show the
// axis off before the command goes out, so the window shows the switch-off
// as not confirmed and the SDO error list names the axis; the disable keeps
// going out until, the bus free and the node started again, a reply shows
// the axis off.
class NmtOnAHeldBusTest : public NmtUnderDriveTest {};

TEST_P(NmtOnAHeldBusTest, TheAxisNotSeenOffIsNamedAndShownNotConfirmed)
{
    const NmtCase c = GetParam();
    VOKStartupFrm* startup = c.driver == Driver::StartupWindow ? &axisOnInStartupWindow() : nullptr;
    TuningFrm* tuning = startup ? nullptr : &axisOnInTuningWindow();
    chain->bus().hold(true);
    const std::int32_t sequence = comm::SdoErrorSequence();
    queueCommand(c);
    chain->step(110ms);
    monitor::devicePoll().PollDevice(false);

    EXPECT_TRUE(moduleEnabled()) << "nothing reached the module";
    const QString notConfirmed = QStringLiteral("Axis 1: switch-off not confirmed");
    const auto lampTip = [&] { return startup ? startup->LED(kBase)->toolTip() : tuning->LED(0)->toolTip(); };
    EXPECT_EQ(lampTip(), notConfirmed);
    bool named = false;
    const std::vector<comm::SdoErrorEntry> listed = errors();
    const auto added = static_cast<std::size_t>(std::max(0, comm::SdoErrorSequence() - sequence));
    for (std::size_t i = listed.size() - std::min(added, listed.size()); i < listed.size(); ++i)
        named = named || (listed[i].Kind == shell::SdoErrorSwitchOff && listed[i].Value == kAxis + 1);
    EXPECT_TRUE(named) << "the SDO error list names the axis";
    EXPECT_TRUE(window->SendProcessData()) << "the window still needs its connection";

    // The stopped node sends no reply: only once it runs again can one show the axis off.
    chain->bus().hold(false);
    comm::QueueNodeCommand(comm::commState().NmtQueue, shell::NmtStartNode);
    for (int pass = 0; pass < 40 && (moduleEnabled() || lampTip() == notConfirmed); ++pass) {
        chain->step(110ms);
        monitor::devicePoll().PollDevice(false);
        window->RefreshMonitor();
        if (startup) {
            if (startup->cycleRunning())
                startup->PLCTimer_Timer();
            startup->RefreshTimer_Timer();
        } else {
            tuning->PLCTimer_Timer();
        }
    }
    EXPECT_FALSE(moduleEnabled());
    EXPECT_NE(lampTip(), notConfirmed) << "a reply showed the axis off";
}

INSTANTIATE_TEST_SUITE_P(Roads, NmtOnAHeldBusTest,
                         ::testing::Values(NmtCase{"StartupStop", Driver::StartupWindow, Road::StartupButton, 1,
                                                   shell::NmtStopNode},
                                           NmtCase{"DialogStopUnderTuning", Driver::TuningWindow, Road::NmtDialog, 1,
                                                   shell::NmtStopNode}),
                         [](const auto& info) { return std::string(info.param.name); });

// After a reset node the drive runs the velocity or torque command of its
// memory: the tuning window's torque command is written again before its
// next command enables the axis, which must not run the torque value as a
// speed.
TEST_F(NmtUnderDriveTest, AfterAResetNodeTheTuningWindowsCommandIsWrittenBeforeItRunsAgain)
{
    TuningFrm& tuning = axisOnInTuningWindow();
    tuning.Mode0VelTrqCbo()->setCurrentIndex(1);
    emit tuning.Mode0VelTrqCbo()->activated(1);
    ASSERT_EQ(chain->module().axisView(kAxis).velocityTorqueMode, 1) << "the torque command in the drive";
    queueCommand({"DialogResetNode", Driver::TuningWindow, Road::NmtDialog, 3, shell::NmtResetNode});
    chain->step(110ms);
    monitor::devicePoll().PollDevice(false);
    ASSERT_EQ(chain->module().axisView(kAxis).velocityTorqueMode, 0) << "the drive took its memory's command";
    EXPECT_EQ(tuning.Mode0VelTrqCbo()->currentIndex(), 1) << "the window keeps the torque command";

    comm::SendNmtCommand(comm::NmtModeStart);
    // Until the window offers its switches again: the node operational and known to the display.
    for (int pass = 0; pass < 100 && !(shell::shared().NodeState == 5 && tuning.TxPDOon()->isEnabled()); ++pass) {
        chain->step(110ms);
        monitor::devicePoll().PollDevice(false);
        window->RefreshMonitor();
        tuning.PLCTimer_Timer();
    }
    ASSERT_EQ(shell::shared().NodeState, 5);
    ASSERT_TRUE(tuning.TxPDOon()->isEnabled());
    tuning.OnChk()->click();
    tuning.PLCTimer_Timer();
    tuning.TxPDOon()->click();
    for (int tick = 0; tick < 3; ++tick) {
        window->RefreshMonitor();
        chain->step(200ms);
        tuning.PLCTimer_Timer();
        chain->settle();
    }
    EXPECT_TRUE(moduleEnabled());
    EXPECT_EQ(chain->module().axisView(kAxis).velocityTorqueMode, 1) << "the command runs as the window shows it";
}

} // namespace
} // namespace korvane::test
