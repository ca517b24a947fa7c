// Auto-phasing and the windows that drive axes, in the composed program over
// the simulated module: the axis window's Start is refused, with a message
// naming the window, while the start-up window or a tuning window has the
// axis on; while the measurement runs, (O)n, Motor ON and "(D)isabled" of
// that axis are refused with a message; "(D)isabled" is also refused for an
// axis whose tuning window is open.
#include "driven_axis_fixture.h"

#include "axes/windows/axes_window.h"
#include "startup_tuning/windows/startup_window.h"
#include "startup_tuning/windows/tuning_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using startup_tuning::TuningFrm;
using startup_tuning::VOKStartupFrm;

constexpr std::uint16_t kPhasingIndex = 0x2111;   // its sub 1 takes the command
constexpr std::uint32_t kSdoRequestId = 0x601;

class AutoPhasingUnderDriveTest : public DrivenAxisTest {
protected:
    // The axis window's auto-phasing page on axis 1, opened from the program's menu.
    axes::NerxAxesFrm& autoPhasingPage()
    {
        window->OpenAxisFromMenu(kAxis);
        auto* axes = dynamic_cast<axes::NerxAxesFrm*>(window->form(shell::FormId::NerxAxesFrm));
        EXPECT_NE(axes, nullptr) << "the axis window is the real one";
        axes->SSTab1()->setCurrentIndex(axes::NerxAxesFrm::AutoPhasingPage);
        return *axes;
    }
    // Whether the adapter wrote a command to the axis's auto-phasing entry since the wire was cleared.
    bool phasingCommandWritten()
    {
        for (const WireEntry& e : chain->wire())
            if (e.fromAdapter && e.frame.id == kSdoRequestId && (e.frame.data[0] & 0xE0) == 0x20
                && e.frame.data[1] == (kPhasingIndex & 0xFF) && e.frame.data[2] == (kPhasingIndex >> 8)
                && e.frame.data[3] == 1)
                return true;
        return false;
    }
    bool messageNames(const QString& text) const
    {
        for (const auto& m : ui.messages())
            if (m.text.contains(text) || m.title.contains(text))
                return true;
        return false;
    }
};

enum class Driver { StartupWindow, TuningWindow };

class StartUnderDriveTest : public AutoPhasingUnderDriveTest, public ::testing::WithParamInterface<Driver> {};

TEST_P(StartUnderDriveTest, StartIsRefusedWithAMessageNamingTheWindow)
{
    const QString caption = GetParam() == Driver::StartupWindow ? axisOnInStartupWindow().windowTitle()
                                                                : axisOnInTuningWindow().windowTitle();
    axes::NerxAxesFrm& axes = autoPhasingPage();
    ui.clear();
    chain->clearWire();
    axes.AutoPhaseBtn(0)->click();
    chain->settle();
    EXPECT_EQ(shell::shared().AutoPhaseAxis, 0) << "no measurement";
    EXPECT_FALSE(phasingCommandWritten());
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_TRUE(messageNames(caption)) << "the message names " << caption.toStdString();
    EXPECT_EQ(axes.AutoPhaseBtn(0)->text(), QStringLiteral("&Start"));
    EXPECT_TRUE(moduleEnabled()) << "the window's drive goes on as shown";
}

INSTANTIATE_TEST_SUITE_P(Windows, StartUnderDriveTest, ::testing::Values(Driver::StartupWindow, Driver::TuningWindow),
                         [](const auto& info) {
                             return std::string(info.param == Driver::StartupWindow ? "StartupWindow" : "TuningWindow");
                         });

TEST_F(AutoPhasingUnderDriveTest, TheSwitchesOfAnAxisBeingPhasedAreRefused)
{
    VOKStartupFrm& startup = openStartupWindow();
    start(startup);
    axes::NerxAxesFrm& axes = autoPhasingPage();
    chain->clearWire();
    axes.AutoPhaseBtn(0)->click();
    ASSERT_EQ(shell::shared().AutoPhaseAxis, kAxis + 1);
    ASSERT_TRUE(phasingCommandWritten());
    startup.RefreshTimer_Timer();

    window->menuEntry(QStringLiteral("TuningAxis(%1)").arg(kAxis))->trigger();
    QApplication::processEvents();
    auto* tuning = dynamic_cast<TuningFrm*>(window->tuningWindow(kAxis));
    ASSERT_NE(tuning, nullptr);
    tuning->PLCTimer()->stop();

    struct Switch {
        const char* name;
        QAbstractButton* button;
    };
    const Switch switches[] = {
        {"Motor ON", tuning->OnChk()},
        {"(O)n", startup.OnChk(kBase)},
        {"(D)isabled", startup.LoadLevelProtectionChk(kBase)},
    };
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.name);
        if (s.button != tuning->OnChk())
            tuning->closeWindow();   // the start-up window's own refusal of a tuned axis is not the one tested here
        QApplication::processEvents();
        ui.clear();
        s.button->click();
        EXPECT_FALSE(s.button->isChecked()) << "refused";
        EXPECT_EQ(ui.messages().size(), 1u) << "with a message";
    }
    EXPECT_TRUE(protectionOn()) << "the module's protection stays on";
    EXPECT_EQ(tuning->settings().OnState, 0);
    axes.AutoPhaseBtn(1)->click();   // Abort
}

TEST_F(AutoPhasingUnderDriveTest, ProtectionStaysOnForAnAxisWhoseTuningWindowIsOpen)
{
    TuningFrm& tuning = axisOnInTuningWindow();
    ASSERT_TRUE(tuning.Active());
    window->menuEntry(QStringLiteral("VOKStartup"))->trigger();
    QApplication::processEvents();
    auto* startup = dynamic_cast<VOKStartupFrm*>(window->form(shell::FormId::VOKStartupFrm));
    ASSERT_NE(startup, nullptr);
    startup->LoadLevelProtectionChk(kBase)->click();
    EXPECT_FALSE(startup->LoadLevelProtectionChk(kBase)->isChecked());
    EXPECT_TRUE(protectionOn()) << "the tuning window's drive keeps its protection";
}

} // namespace
} // namespace korvane::test
