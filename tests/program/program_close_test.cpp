// The program's end as File > Exit takes it, with the start-up window of the
// composed program driving an axis of the simulated module: the window's
// closing question decides whether the program ends, and its OK switches the
// axis off on the bus and puts the load-level protection back first.
#include "composed_program_fixture.h"

#include "comm/parameter_map.h"
#include "comm/parameter_transfer.h"
#include "monitor/device_poll.h"
#include "shell/windows/main_window.h"
#include "startup_tuning/startup_pdo_cycle.h"
#include "startup_tuning/windows/startup_window.h"
#include "support/startup_timers.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace korvane::test {
namespace {

using namespace std::chrono_literals;
using shell::FormId;
using startup_tuning::VOKStartupFrm;

constexpr int kAxis = 0;
constexpr int kBase = 10;   // the controls of the axis's frame: kBase + k
constexpr std::uint16_t kSetIndex = 0x2010;
constexpr std::uint32_t kCommandId = 0x201;
constexpr std::uint8_t kEnableBit = 0x80;

class ProgramCloseTest : public ComposedProgramTest {
protected:
    // Connected with "Master" ticked, the module's parameters in the
    // workspace, and the start-up window opened from the Extras menu.
    VOKStartupFrm& openStartupWindow()
    {
        shell::shared().Master = 1;
        connect(ModuleDescription{.options = {"PdoPeriodMs=10"}});
        shell::model().DeviceComm.NodeID = 1;
        comm::UploadAllParameters();
        comm::CopyDeviceToWorkspace();
        EXPECT_NE(shell::shared().DeviceProfile, 0);
        monitor::devicePoll().PollDevice(true);
        window->RefreshMonitor();
        window->menuEntry(QStringLiteral("VOKStartup"))->trigger();
        auto* w = dynamic_cast<VOKStartupFrm*>(window->form(FormId::VOKStartupFrm));
        EXPECT_NE(w, nullptr) << "the start-up window is the real one";
        return *w;
    }
    // Start, then the program's polls until node guarding reports the node operational.
    void start(VOKStartupFrm& w)
    {
        w.ModeBtn(0)->click();
        for (int pass = 0; pass < 100 && shell::shared().NodeState != 5; ++pass) {
            chain->step(110ms);
            monitor::devicePoll().PollDevice(false);
        }
        ASSERT_EQ(shell::shared().NodeState, 5);
        w.RefreshTimer_Timer();
    }
    // Byte 0 of each command the adapter sent to the axis.
    std::vector<int> commandBytes()
    {
        std::vector<int> sent;
        for (const WireEntry& e : chain->wire())
            if (e.fromAdapter && e.frame.id == kCommandId)
                sent.push_back(e.frame.data[0]);
        return sent;
    }
    bool moduleEnabled() { return (odNumber(0x2100, 4) >> kAxis & 1) == 0; }
    std::vector<QString> messageTitles() const
    {
        std::vector<QString> titles;
        for (const auto& m : ui.messages())
            titles.push_back(m.title);
        return titles;
    }
};

TEST_F(ProgramCloseTest, CancelAtTheStartupWindowKeepsTheProgramAndTheAxisRunningAndOkSwitchesItOffFirst)
{
    VOKStartupFrm& w = openStartupWindow();
    window->menuEntry(shell::MenuModule)->trigger();
    shell::SubsystemForm* module = window->form(FormId::NerxModuleFrm);
    ASSERT_TRUE(module && module->Active());
    start(w);
    w.LoadLevelProtectionChk(kBase)->click();
    ASSERT_EQ(odNumber(kSetIndex, 0x16), -1000) << "protection off";
    w.AxisTxt(kBase + 1)->setText(QStringLiteral("300"));
    w.AxisTxt_LostFocus(kBase + 1);
    w.PDOOnChk(kAxis)->click();
    w.OnChk(kBase)->click();
    runStartupTimers(*chain, w, 5);
    ASSERT_TRUE(moduleEnabled());
    ASSERT_TRUE(shell::shared().WorkspaceChanged) << "the typed velocity";

    // No to saving, Cancel at the start-up window: nothing closes.
    chain->clearWire();
    ui.answerMessage(shell::MsgResult::No);
    ui.answerMessage(shell::MsgResult::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(messageTitles(), (std::vector<QString>{QStringLiteral("Save Workspace?"), QStringLiteral("Close Startup window")}));
    EXPECT_FALSE(shell::shared().ExitRequested);
    EXPECT_TRUE(w.Active());
    EXPECT_TRUE(module->Active());
    EXPECT_EQ(w.cycle().axis(kAxis).AxisState, startup_tuning::AxisOn);
    EXPECT_TRUE(w.LoadLevelProtectionChk(kBase)->isChecked());
    EXPECT_EQ(odNumber(kSetIndex, 0x16), -1000);
    runStartupTimers(*chain, w, 3);
    EXPECT_EQ(w.cycle().commandFrame()[0] & kEnableBit, kEnableBit) << "the next exchange still enables";
    EXPECT_TRUE(moduleEnabled());
    EXPECT_EQ(commandBytes(), std::vector<int>{}) << "the unchanged command does not go out again";

    // No to saving, OK: the disabling command is on the bus when the program ends.
    ui.clear();
    ui.answerMessage(shell::MsgResult::No);
    ui.answerMessage(shell::MsgResult::Ok);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(messageTitles(), (std::vector<QString>{QStringLiteral("Save Workspace?"), QStringLiteral("Close Startup window")}));
    EXPECT_TRUE(shell::shared().ExitRequested);
    EXPECT_FALSE(w.Active());
    EXPECT_EQ(commandBytes(), std::vector<int>{0x00});
    EXPECT_EQ(odNumber(kSetIndex, 0x16), 1000) << "protection back on";
    EXPECT_EQ(odNumber(kSetIndex, 0x17), 1000);
    chain->step(50ms);
    EXPECT_FALSE(moduleEnabled());
}

} // namespace
} // namespace korvane::test
