// A velocity or torque command chosen while its write to the drive cannot be
// made (the module silent, "Offline" shown) or is refused, in the composed
// program over the simulated module: the axis is switched off at once, no
// enabling command ever goes out in a mode the drive does not have, and the
// choice is written before the next command in it.
#include "driven_axis_fixture.h"

#include "monitor/device_poll.h"
#include "startup_tuning/windows/startup_window.h"
#include "startup_tuning/windows/tuning_window.h"
#include "support/drive_mode_log.h"
#include "support/startup_timers.h"

#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

namespace korvane::test {
namespace {

using namespace std::chrono_literals;
using startup_tuning::TuningFrm;
using startup_tuning::VOKStartupFrm;

constexpr std::uint8_t kModeSub = 0x15;
constexpr int kTorqueValue = 3277;   // 10 %

class ModeInDriveTest;

// What keeps the mode write from reaching the drive, and what ends that.
struct LostWrite {
    const char* name;
    bool offline;   // the module no longer counts as connected; else it refuses the write
    std::function<void(ModeInDriveTest&)> begin;
    std::function<void(ModeInDriveTest&)> end;
};

void PrintTo(const LostWrite& row, std::ostream* out) { *out << row.name; }

class ModeInDriveTest : public DrivenAxisTest, public testing::WithParamInterface<LostWrite> {
public:
    // The poll stops finding the module: its presence read is not answered,
    // while process data still flow.
    void silence()
    {
        setFault(0x1000, 0, {sim::vok::SdoFault::Kind::Silence});
        pollWhile([] { return shell::shared().DeviceProfile != 0; });
        ASSERT_EQ(shell::shared().DeviceProfile, 0);
    }
    void answerAgain()
    {
        chain->node().withModule([](ServoModule& m) { m.clearFaults(); });
        pollWhile([] { return shell::shared().DeviceProfile == 0 || shell::shared().NodeState != 5; });
        ASSERT_NE(shell::shared().DeviceProfile, 0);
        ASSERT_EQ(shell::shared().NodeState, 5) << "node guarding finds the node operational";
    }
    void refuseModeWrites() { setFault(kSetIndex, kModeSub, {sim::vok::SdoFault::Kind::Abort, 0ns, 0x06010002}); }
    void acceptModeWrites() { chain->node().withModule([](ServoModule& m) { m.clearFaults(); }); }

protected:
    // Every enabling command on the wire since it was cleared went out in
    // the mode its set value belongs to: the torque value in the torque
    // command (1), any other in the velocity command (0).
    void expectEveryEnablingCommandInItsMode(std::int32_t modeBefore)
    {
        int enabling = 0;
        for (const DrivenCommand& c : commandsWithDriveMode(chain->wire(), kAxis, modeBefore)) {
            if ((c.control & kEnableBit) == 0)
                continue;
            ++enabling;
            EXPECT_EQ(c.driveMode, c.value == kTorqueValue ? 1 : 0) << "an enabling command with " << c.value;
        }
        EXPECT_GT(enabling, 0);
    }
    void tick(TuningFrm& w, int count)
    {
        for (int i = 0; i < count; ++i) {
            chain->step(200ms);
            w.PLCTimer_Timer();
            chain->settle();
        }
    }
};

TEST_P(ModeInDriveTest, TheStartupWindowsTorqueModeRunsOnlyOnceTheDriveHasIt)
{
    const LostWrite& row = GetParam();
    VOKStartupFrm& w = axisOnInStartupWindow();
    ASSERT_FALSE(HasFailure());
    type(w, kBase, QStringLiteral("10"));
    ASSERT_EQ(odNumber(kSetIndex, kModeSub), 0);
    chain->clearWire();
    ui.clear();

    row.begin(*this);
    runStartupTimers(*chain, w, 1);
    if (row.offline) {
        ASSERT_EQ(w.ModeLbl()->text(), QStringLiteral("Offline"));
    }
    w.AxisOpt(kBase)->click();   // (T)
    chain->settle();
    if (row.offline) {
        EXPECT_TRUE(ui.messages().empty());
    } else {
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_EQ(ui.messages()[0].text, QStringLiteral("Could not set Torque Mode!"));
    }
    EXPECT_FALSE(w.OnChk(kBase)->isChecked()) << "(O)n released";
    EXPECT_FALSE(w.PDOOnChk(kAxis)->isChecked()) << "process data off for the axis";
    EXPECT_EQ(commands().size(), 1u) << "its last command once more, without the enable";
    EXPECT_EQ(lastCommand(), (Command{0, 25, 300}));
    chain->step(50ms);
    EXPECT_FALSE(moduleEnabled());

    // The module answers again; process data on: nothing goes out in the mode the drive lacks.
    row.end(*this);
    runStartupTimers(*chain, w, 3);
    w.PDOOnChk(kAxis)->click();
    runStartupTimers(*chain, w, 3);
    EXPECT_FALSE(moduleEnabled());
    EXPECT_EQ(odNumber(kSetIndex, kModeSub), 0) << "the drive still has the velocity command";

    // (O)n writes the torque mode before its enabling command.
    w.OnChk(kBase)->click();
    runStartupTimers(*chain, w, 3);
    EXPECT_EQ(odNumber(kSetIndex, kModeSub), 1);
    EXPECT_EQ(lastCommand(), (Command{kEnableBit, 25, kTorqueValue}));
    EXPECT_TRUE(moduleEnabled());
    expectEveryEnablingCommandInItsMode(0);
    w.OnChk(kBase)->click();
    runStartupTimers(*chain, w, 1);
}

TEST_P(ModeInDriveTest, TheTuningWindowsTorqueCommandRunsOnlyOnceTheDriveHasIt)
{
    const LostWrite& row = GetParam();
    TuningFrm& w = axisOnInTuningWindow();
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(odNumber(kSetIndex, kModeSub), 0);
    chain->clearWire();

    row.begin(*this);
    tick(w, 1);
    if (row.offline) {
        ASSERT_FALSE(w.CommOK);
    }
    w.Mode0VelTrqCbo()->setCurrentIndex(1);
    emit w.Mode0VelTrqCbo()->activated(1);   // "Torque command"
    w.Txt(4)->setText(QStringLiteral("10"));
    w.Txt_LostFocus(4);
    tick(w, 3);
    EXPECT_FALSE(w.OnChk()->isChecked()) << "Motor ON released";
    ASSERT_FALSE(commands().empty());
    EXPECT_EQ(lastCommand(), (Command{0, 100, 200})) << "the last command without its enable";
    chain->step(50ms);
    EXPECT_FALSE(moduleEnabled());

    // Back, with process data and the motor on: the choice goes to the drive first.
    row.end(*this);
    tick(w, 1);
    if (!w.TxPDOon()->isChecked())
        w.TxPDOon()->click();
    ASSERT_TRUE(w.TxPDOon()->isChecked());
    tick(w, 2);
    EXPECT_EQ(odNumber(kSetIndex, kModeSub), 0) << "not written while the motor is off";
    EXPECT_FALSE(moduleEnabled());
    w.OnChk()->click();
    tick(w, 3);
    EXPECT_EQ(odNumber(kSetIndex, kModeSub), 1);
    EXPECT_EQ(lastCommand(), (Command{kEnableBit, 100, kTorqueValue}));
    EXPECT_TRUE(moduleEnabled());
    expectEveryEnablingCommandInItsMode(0);
    w.OnChk()->click();
    tick(w, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, ModeInDriveTest,
    testing::Values(LostWrite{"ModuleSilent", true, [](ModeInDriveTest& t) { t.silence(); },
                              [](ModeInDriveTest& t) { t.answerAgain(); }},
                    LostWrite{"ModeWriteRefused", false, [](ModeInDriveTest& t) { t.refuseModeWrites(); },
                              [](ModeInDriveTest& t) { t.acceptModeWrites(); }}),
    [](const testing::TestParamInfo<LostWrite>& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvane::test
