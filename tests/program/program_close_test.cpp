// The program's end as File > Exit takes it, with the start-up window of the
// composed program driving an axis of the simulated module: the window's
// closing question decides whether the program ends, and its OK switches the
// axis off on the bus and puts the load-level protection back first.
#include "driven_axis_fixture.h"

#include "shell/windows/main_window.h"

namespace korvane::test {
namespace {

using namespace std::chrono_literals;
using shell::FormId;
using startup_tuning::VOKStartupFrm;

using ProgramCloseTest = DrivenAxisTest;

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
