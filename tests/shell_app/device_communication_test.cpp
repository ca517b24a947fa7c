// The running program with the device communication installed by the start
// procedure: a failed SDO write reaches the main window's "Errors" panel and,
// with direct error messages, the error window; Send and Actualize of the
// main window are carried out by the device communication.
#include "driver_files.h"
#include "shell_fixture.h"

#include "comm/comm_host.h"
#include "comm/single_object.h"
#include "program/program_parts.h"
#include "program/tavlink32_binding.h"
#include "shell/forms/device_commands.h"
#include "shell/forms/subsystem_forms.h"
#include "shell/startup/start_procedure.h"
#include "shell/windows/global_error_dialog.h"
#include "shell/windows/status_panel.h"

#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace korvane::shell;
using korvane::test::ShellTest;

namespace {

// Runs the whole program inside one test process. The start procedure finds the shipped driver
// files in the temporary program folder, whose library refuses every SDO transfer, so device
// access fails in a predictable way.
class DeviceCommunicationTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        resetProgramState();
        GlobalErrFrm::instance().resetChoice();
        korvane::test::writeShippedFiles(env.root() / "program");
    }
    void TearDown() override
    {
        // The host, the device commands and the loaded library belong to the process, not to the
        // fixture. They are taken down here so that the next test starts without them.
        korvane::comm::installHost(nullptr);
        installDeviceCommands(nullptr);
        korvane::program::unloadTavlink32();
        ShellTest::TearDown();
    }
    // Runs the program; `during` runs once inside its loop, then the main
    // window closes.
    int runProgram(std::function<void()> during)
    {
        // A zero delay timer fires only once an event loop is running, so the body sees a program
        // that has finished starting. It closes the main window itself, as otherwise Main would
        // not return.
        QTimer::singleShot(0, [during] {
            during();
            MainFrm::instance().close();
        });
        StartOptions o = korvane::program::startOptions();
        o.programDir = env.root() / "program";
        // The process number keeps the instance name distinct from that of another test process
        // running at the same time.
        o.instanceName = "korvane-test-" + std::to_string(::getpid());
        return StartProcedure(o).Main();
    }
};

} // namespace

TEST_F(DeviceCommunicationTest, FailedWriteTurnsTheErrorsPanelRedAndOpensTheErrorWindowWhenAsked)
{
    QString panelAfterStart, panelAfterWrite;
    std::int32_t writeResult = 0;
    bool errorWindowAfterFirst = true, errorWindowAfterSecond = false;
    const int code = runProgram([&] {
        MainFrm& w = MainFrm::instance();
        panelAfterStart = w.panel("Errors")->picture();
        // The two writes differ in this option bit: it is cleared for the first and set for the
        // second, so the error window can be traced to the option and not to the failure alone.
        shared().Settings.OptionMasks.OptionFlags &= ~OptionDirectErrorMessage;
        writeResult = korvane::comm::WriteObject(0x100C00, 250.0);
        panelAfterWrite = w.panel("Errors")->picture();
        // Window state is copied into locals inside the loop, because the checks run after the
        // main window has closed.
        errorWindowAfterFirst = w.form(FormId::ErrorFrm) != nullptr;

        shared().Settings.OptionMasks.OptionFlags |= OptionDirectErrorMessage;
        korvane::comm::WriteObject(0x100C00, 251.0);
        SubsystemForm* errors = w.form(FormId::ErrorFrm);
        errorWindowAfterSecond = errors && errors->widget()->isVisible();
    });
    EXPECT_EQ(code, kEndedNormally);
    EXPECT_EQ(panelAfterStart, "GreenPoint");
    EXPECT_NE(writeResult, 0);
    EXPECT_EQ(panelAfterWrite, "RedPoint");
    EXPECT_FALSE(errorWindowAfterFirst);
    EXPECT_TRUE(errorWindowAfterSecond);
    EXPECT_EQ(korvane::comm::commState().SdoErrors.SdoErrorCount, 2);
    EXPECT_EQ(korvane::comm::commState().SdoErrors.SdoErrorList[0].ObjectKey, 0x100C00);
    EXPECT_EQ(korvane::comm::commState().SdoErrors.SdoErrorList[0].Kind, SdoErrorWrite);
}

TEST_F(DeviceCommunicationTest, SendAndActualizeOfTheMainWindowReachTheDevice)
{
    std::int32_t guardTimeAfterActualize = 0;
    bool onlineAfterSend = true;
    const int code = runProgram([&] {
        MainFrm& w = MainFrm::instance();
        shared().Online = true;
        // The refresh turns the online flag into enabled commands; a disabled action would ignore
        // the triggers below.
        w.RefreshMonitor();
        // The two copies start out different, so 1234 in the workspace afterwards can only have
        // come from the device side.
        model().DeviceComm.GuardTime = 1234;
        model().WorkspaceComm.GuardTime = 0;
        w.toolButton("Actualize")->trigger();
        guardTimeAfterActualize = model().WorkspaceComm.GuardTime;

        // The device does not answer the identity read that starts a download.
        w.menuEntry("Update(0)")->trigger();
        onlineAfterSend = shared().Online;
        shared().WorkspaceChanged = false;   // closes without asking to save
    });
    EXPECT_EQ(code, kEndedNormally);
    EXPECT_EQ(guardTimeAfterActualize, 1234);
    EXPECT_FALSE(onlineAfterSend);
    // The check must stop the test here, since back() on an empty list is undefined.
    ASSERT_FALSE(script.messages().empty());
    EXPECT_TRUE(script.messages().back().text.startsWith("No answer from Node-ID ")) << script.messages().back().text;
    EXPECT_EQ(korvane::comm::commState().SdoErrors.SdoErrorList[0].ObjectKey, 0x100000);
    EXPECT_EQ(korvane::comm::commState().SdoErrors.SdoErrorList[0].Kind, SdoErrorRead);
}
