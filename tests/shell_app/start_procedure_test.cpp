// The start procedure from the first step to the end of the program: second
// instance, driver errors, a full start and close, and the error dialog's
// choices when writing the settings fails.
#include "driver_files.h"
#include "shell_fixture.h"

#include "platform/user/clock.h"
#include "platform/user/single_instance.h"
#include "program/program_parts.h"
#include "program/tavlink32_binding.h"
#include "shell/core/user_settings.h"
#include "shell/forms/device_commands.h"
#include "support/counting_stand_ins.h"
#include "shell/startup/start_procedure.h"
#include "shell/windows/global_error_dialog.h"

#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

// Under the leak checker: fontconfig keeps a cache it never frees, which the
// normal exit of the real-library start would otherwise report.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

using namespace korvane::shell;
using namespace korvane::program;
using korvane::test::ShellTest;
using namespace korvane::test;
using korvane::test::writeShippedFiles;
namespace fs = std::filesystem;

namespace {

class StartProcedureTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        resetProgramState();   // the start procedure sets everything up itself
        installDeviceCommands(&commands);
        GlobalErrFrm::instance().resetChoice();
    }
    void TearDown() override
    {
        installDeviceCommands(nullptr);
        unloadTavlink32();
        ShellTest::TearDown();
    }
    StartOptions options()
    {
        StartOptions o = korvane::program::startOptions();
        o.programDir = env.root() / "program";
        o.instanceName = "korvane-test-" + std::to_string(::getpid());
        o.installDeviceParts = [this] { installDeviceCommands(&commands); };
        return o;
    }
    bool settingsWritten() const { return fs::exists(settingsFile().toStdString()); }
    void closeMainWindowSoon()
    {
        QTimer::singleShot(0, [] { MainFrm::instance().close(); });
    }

    CountingDeviceCommands commands;
};

// The recorder as the start procedure sees it: each main-loop pass and the
// end of the program, with the adapter closings seen by then.
class CountingRecorder final : public RecorderServices {
public:
    explicit CountingRecorder(const CountingDeviceCommands& commands) : commands_(commands) {}
    void RecordMessages() override { ++passes; }
    void LoadRecording(const QString&) override {}
    QString CurrentRecording() const override { return {}; }
    void FinishRecording() override { closingsAtFinish.push_back(commands_.closeCount); }

    int passes = 0;
    std::vector<int> closingsAtFinish;

private:
    const CountingDeviceCommands& commands_;
};

const QString kDriverErrorText = QStringLiteral(
    "Tavlink32 driver is not (correct) installed!\rThis application will be closed.\r\r");

} // namespace

TEST_F(StartProcedureTest, SecondInstanceIsRefused)
{
    std::optional<korvane::platform::SingleInstanceLock> first;
    const StartOptions o = options();
    ASSERT_EQ(korvane::platform::SingleInstanceLock::acquire(o.instanceName, first),
              korvane::platform::SingleInstanceLock::Outcome::Acquired);
    EXPECT_EQ(StartProcedure(o).Main(), kSecondInstance);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].title, "Instance error");
    EXPECT_EQ(script.messages()[0].text, "Program is already running on this system!\rThis application will be closed.");
    EXPECT_EQ(script.messages()[0].icon, MsgIcon::Critical);
    EXPECT_EQ(tavlink32(), nullptr);
    EXPECT_EQ(MainFrm::existing(), nullptr);
}

TEST_F(StartProcedureTest, MissingShippedFilesEndWithTheDriverError)
{
    EXPECT_EQ(StartProcedure(options()).Main(), kDriverError);
    const auto messages = script.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].text.startsWith("Not all driver files found for install!"));
    EXPECT_EQ(messages[1].text, kDriverErrorText);
    EXPECT_EQ(messages[1].title, "Korvane driver error");
    EXPECT_EQ(messages[1].icon, MsgIcon::Critical);
    EXPECT_EQ(MainFrm::existing(), nullptr);
    EXPECT_FALSE(settingsWritten());
}

TEST_F(StartProcedureTest, LibraryThatCannotBeLoadedEndsWithTheDriverError)
{
    writeShippedFiles(env.root() / "program");
    // An installed library as new as the shipped one, that cannot be loaded.
    korvane::test::writeStampedCopy("/proc/self/exe", env.systemDir() / "libTavlink32.so", KORVANE_FILE_VERSION);
    korvane::test::writeStampedCopy(FAKE_TAVLINK32, env.systemDir() / "drivers" / "TAVDR32.SYS",
                                    KORVANE_FILE_VERSION);
    EXPECT_EQ(StartProcedure(options()).Main(), kDriverError);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text, kDriverErrorText);
    EXPECT_FALSE(settingsWritten());
}

TEST_F(StartProcedureTest, StartsIntoTheMainWindowAndEndsWhenItCloses)
{
    writeShippedFiles(env.root() / "program");
    CountingRecorder recorder(commands);
    installRecorderServices(&recorder);
    closeMainWindowSoon();
    EXPECT_EQ(StartProcedure(options()).Main(), kEndedNormally);
    EXPECT_TRUE(script.messages().empty());
    ASSERT_NE(MainFrm::existing(), nullptr);
    EXPECT_EQ(MainFrm::existing()->windowTitle(), MakeAppName() + "  -  NoName");
    EXPECT_EQ(MainFrm::helpFile(), QString::fromStdString((env.root() / "program/Help/Korvane.html").string()));
    EXPECT_NE(tavlink32(), nullptr);
    EXPECT_EQ(shared().AppName, MakeAppName());
    EXPECT_TRUE(shared().ExitRequested);
    EXPECT_FALSE(shared().PollEnabled);
    EXPECT_TRUE(settingsWritten());
    EXPECT_EQ(GetSetting("Startup", "MainToolbar"), "-1");
    EXPECT_EQ(commands.closeCount, 1);
    EXPECT_GE(recorder.passes, 1);
    EXPECT_EQ(recorder.closingsAtFinish, std::vector<int>{0}) << "a recording ends once, before the adapter closes";
}

// A device poll that falls due every 20 ms whatever the refresh time says,
// and closes the main window after its tenth working pass.
class TwentyMillisecondPoll final : public MonitorServices {
public:
    void PollDevice(bool) override
    {
        const double now = korvane::platform::clockSeconds();
        if (now < due_)
            return;
        due_ = now + 0.02;
        if (++passes == 10)
            MainFrm::instance().close();
    }
    double SecondsToNextPoll() const override { return std::max(0.0, due_ - korvane::platform::clockSeconds()); }

    int passes = 0;

private:
    double due_ = 0;
};

TEST_F(StartProcedureTest, TheIdleLoopWakesWhenThePollFallsDue)
{
    writeShippedFiles(env.root() / "program");
    // A loop that woke once a refresh time would need 10 s for the ten passes.
    SaveSetting("Startup", "RefreshTime", "1000");
    TwentyMillisecondPoll poll;
    installMonitorServices(&poll);
    QObject watch;
    // Nothing but the poll's wake may wake the loop.
    QTimer::singleShot(0, &watch, [] { MainFrm::instance().MainTimer().stop(); });
    QTimer::singleShot(4000, &watch, [] { MainFrm::instance().close(); });
    EXPECT_EQ(StartProcedure(options()).Main(), kEndedNormally);
    EXPECT_DOUBLE_EQ(shared().Settings.RefreshTime, 1.0);
    EXPECT_EQ(poll.passes, 10);
    installMonitorServices(nullptr);
}

TEST(PollWakeTest, JustPastTheDueTimeAndNeverSoonerThanTenMilliseconds)
{
    const struct {
        double seconds;
        int ms;
    } cases[] = {{1.0, 1001}, {0.1, 101}, {0.0101, 12}, {0.0091, 11}, {0.0089, 10}, {0.0, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(PollWakeMs(c.seconds), c.ms) << c.seconds;
}

TEST_F(StartProcedureTest, StartsOnTheRealLibraryAndDriver)
{
    // The shipped files of the build: Tavlink32, both driver modules, regini.
    const fs::path program = env.root() / "program";
    fs::create_directories(program);
    fs::copy(KORVANE_SHIPPED_DIR, program / "driver", fs::copy_options::recursive);
    // The simulated world runs in a process of its own, which ends as the
    // program does: with a normal exit (a hang in the teardown ends it by the
    // alarm instead).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(20);
            closeMainWindowSoon();
            const bool started = StartProcedure(options()).Main() == kEndedNormally;
            bool quiet = true;   // only the library's own notes, no error box
            for (const MessageRequest& m : script.messages())
                quiet = quiet && m.icon != MsgIcon::Critical;
            const bool ok = started && quiet && tavlink32() != nullptr && shared().ExitRequested
                && settingsWritten() && fs::exists(env.systemDir() / "libTavlink32.so")
                && fs::exists(env.systemDir() / "drivers" / "TAVDR32.SYS");
            unloadTavlink32();
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(StartProcedureTest, ErrorDialogChoicesWhenTheSettingsCannotBeWritten)
{
    writeShippedFiles(env.root() / "program");
    // A file where the settings folder belongs: every write fails.
    korvane::test::writeTextFile(env.home() / ".config" / "korvane", "blocked");
    int shown = 0;
    auto choose = [&shown](int button) {
        return [&shown, button](QDialog& d) {
            ++shown;
            d.findChild<QPushButton*>(QStringLiteral("Button(%1)").arg(button))->click();
        };
    };
    script.answerDialog(choose(kTryAgain));
    script.answerDialog(choose(kResumeNext));
    closeMainWindowSoon();
    EXPECT_EQ(StartProcedure(options()).Main(), kEndedNormally);
    EXPECT_EQ(shown, 2);   // tried twice, then skipped
    EXPECT_EQ(commands.closeCount, 1);

    MainFrm::destroyInstance();
    unloadTavlink32();
    resetProgramState();
    shown = 0;
    script.answerDialog(choose(kExitProgram));
    closeMainWindowSoon();
    EXPECT_EQ(StartProcedure(options()).Main(), kExitedFromErrorDialog);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(commands.closeCount, 2);   // "Exit program" closes the CAN connection too
}
