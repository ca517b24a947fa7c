// The program's endings that ask nothing, taken by the start procedure's loop
// while the start-up window of the composed program drives an axis of the
// simulated module: the run-time error dialog's "Exit program" and a
// termination signal. Each switches the axis off and puts its protection
// back before the CAN connection closes.
#include "driven_axis_fixture.h"

#include "comm/can_adapter.h"
#include "comm/device_commands.h"
#include "comm/held_objects.h"
#include "comm/owed_to_modules.h"
#include "comm/sdo_error_list.h"
#include "comm/tavlink_api.h"
#include "platform/user/clock.h"
#include "shell/core/text_tables.h"
#include "shell/core/user_settings.h"
#include "shell/forms/device_commands.h"
#include "shell/startup/start_procedure.h"
#include "shell/windows/global_error_dialog.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace korvane::test {
namespace {

using namespace std::chrono_literals;

class ProgramEndTest : public DrivenAxisTest {
protected:
    void SetUp() override
    {
        DrivenAxisTest::SetUp();
        shell::installDeviceCommands(&comm::deviceCommands());
        shell::installMonitorServices(&poll);
        shell::GlobalErrFrm::instance().resetChoice();
    }
    void TearDown() override
    {
        shell::installMonitorServices(&monitor::devicePoll());
        shell::installDeviceCommands(nullptr);
        DrivenAxisTest::TearDown();
    }
    // The start procedure's run from its start-up on; once the loop runs,
    // axis 1 is switched on (in the start-up window unless `switchOn` says
    // otherwise) and `end` is given.
    int runSwitchingOnThen(const std::function<void()>& end, std::function<void()> switchOn = {})
    {
        if (!switchOn)
            switchOn = [this] { axisOnInStartupWindow(); };
        // The settings the start-up reads: online, the fixture's refresh time.
        shell::SaveSetting(QStringLiteral("Startup"), QStringLiteral("Offline"), QStringLiteral("0"));
        shell::SaveSetting(QStringLiteral("Startup"), QStringLiteral("RefreshTime"), QStringLiteral("100"));
        QTimer::singleShot(0, [this, end, switchOn] {
            switchOn();
            chain->clearWire();
            end();
        });
        return shell::StartProcedure().Run();
    }
    // The axis is off, its protection back, and then the adapter closed.
    void expectSwitchedOffBeforeTheConnectionClosed()
    {
        EXPECT_FALSE(comm::CanIsOpen());
        EXPECT_TRUE(lastReplyShowsTheAxisOff()) << "seen off before the adapter closed";
        EXPECT_EQ(commands(), (std::vector<Command>{{0, 25, 300}})) << "one disabling command";
        EXPECT_TRUE(protectionOn());
        chain->step(50ms);
        EXPECT_FALSE(moduleEnabled());
    }

    // The error dialog answered "Resume next"; `then` runs once the loop has taken the answer.
    void resumeNextThen(std::function<void()> then)
    {
        ui.answerDialog([then = std::move(then)](QDialog& dialog) {
            dialog.findChild<QPushButton*>(QStringLiteral("Button(%1)").arg(shell::kResumeNext))->click();
            QTimer::singleShot(0, then);
        });
    }
    // A run-time error raised at the first wait once `errorArmed` is set;
    // `before` runs right before it.
    void raiseAtTheFirstWaitOnceArmed(std::function<void()> before = {})
    {
        host.onPause = [this, before = std::move(before)] {
            if (std::exchange(errorArmed, false)) {
                if (before)
                    before();
                throw std::runtime_error("raised at the first wait");
            }
        };
    }

    // The start-up window closed with axis 1's protection off while the module
    // does not answer the scales: the protection is owed at node 1.
    void oweTheProtectionAtTheClose()
    {
        startup_tuning::VOKStartupFrm& w = openStartupWindow();
        start(w);
        w.LoadLevelProtectionChk(kBase)->click();
        ASSERT_EQ(odNumber(kSetIndex, 0x16), -1000) << "protection off";
        setFault(kSetIndex, 0x16, {sim::vok::SdoFault::Kind::Silence});
        setFault(kSetIndex, 0x17, {sim::vok::SdoFault::Kind::Silence});
        ui.answerMessage(shell::MsgResult::Ok);   // "Could not set the Load Level Protection!"
        w.closeWindow();
        QApplication::processEvents();
        ASSERT_FALSE(w.Active());
        ASSERT_TRUE(comm::protectionOwed(kAxis));
    }

    FailingPoll poll;
    bool errorArmed = false;
};

TEST_F(ProgramEndTest, ExitProgramInTheErrorDialogSwitchesTheAxisOffWithoutAsking)
{
    int shown = 0;
    ui.answerDialog([&shown](QDialog& dialog) {
        ++shown;
        dialog.findChild<QPushButton*>(QStringLiteral("Button(%1)").arg(shell::kExitProgram))->click();
    });
    const int result = runSwitchingOnThen([this] {
        ui.clear();
        poll.armed = true;
    });
    EXPECT_EQ(result, shell::kExitedFromErrorDialog);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(ui.messages().size(), 0u) << "no question";
    EXPECT_FALSE(shell::shared().ExitRequested);
    expectSwitchedOffBeforeTheConnectionClosed();
}

class TerminationSignalTest : public ProgramEndTest, public testing::WithParamInterface<int> {};

TEST_P(TerminationSignalTest, EndsTheLoopAndSwitchesTheAxisOffWithoutAsking)
{
    const int signal = GetParam();
    const int result = runSwitchingOnThen([this, signal] {
        ui.clear();
        std::raise(signal);
    });
    EXPECT_EQ(result, shell::kEndedBySignal + signal);
    EXPECT_EQ(ui.messages().size(), 0u) << "no question";
    EXPECT_FALSE(shell::shared().ExitRequested);
    expectSwitchedOffBeforeTheConnectionClosed();
}

// A tuning window's disabling command is the last frame before the adapter
// closes; behind frames of higher priority it still leaves first.
TEST_F(ProgramEndTest, ATuningWindowsDisableLeavesABusyBusBeforeTheConnectionCloses)
{
    const int result = runSwitchingOnThen(
        [this] {
            ui.clear();
            holdTheBusAhead();
            std::raise(SIGTERM);
        },
        [this] { axisOnInTuningWindow(); });
    EXPECT_EQ(result, shell::kEndedBySignal + SIGTERM);
    EXPECT_FALSE(comm::CanIsOpen());
    const std::vector<Command> sent = commands();
    ASSERT_FALSE(sent.empty()) << "the disabling command reached the bus";
    EXPECT_EQ(sent.back().control & kEnableBit, 0);
    EXPECT_TRUE(lastReplyShowsTheAxisOff()) << "seen off before the adapter closed";
    chain->step(50ms);
    EXPECT_FALSE(moduleEnabled());
}

// A module that does not answer the protection writes: the disable is on
// the wire before them, no box holds the end, and the failed writes are listed.
TEST_F(ProgramEndTest, ASignalSendsTheDisableBeforeProtectionWritesTheModuleDoesNotAnswer)
{
    const int result = runSwitchingOnThen([this] {
        ui.clear();
        setFault(kSetIndex, 0x16, {sim::vok::SdoFault::Kind::Silence});
        setFault(kSetIndex, 0x17, {sim::vok::SdoFault::Kind::Silence});
        std::raise(SIGTERM);
    });
    EXPECT_EQ(result, shell::kEndedBySignal + SIGTERM);
    EXPECT_EQ(ui.messages().size(), 0u) << "no box on a road that asks nothing";
    std::optional<std::size_t> disable;
    std::optional<std::size_t> protectionWrite;
    const std::vector<WireEntry> wire = chain->wire();
    for (std::size_t i = 0; i < wire.size(); ++i) {
        const auto& d = wire[i].frame.data;
        if (!disable && wire[i].fromAdapter && wire[i].frame.id == kCommandId && (d[0] & kEnableBit) == 0)
            disable = i;
        if (!protectionWrite && wire[i].fromAdapter && wire[i].frame.id == 0x601 && d[1] == 0x10 && d[2] == 0x20
            && d[3] == 0x16)
            protectionWrite = i;
    }
    ASSERT_TRUE(disable && protectionWrite);
    EXPECT_LT(*disable, *protectionWrite) << "the disable first";
    EXPECT_EQ(commands(), (std::vector<Command>{{0, 25, 300}}));
    const std::vector<comm::SdoErrorEntry> listed = errors();
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(),
                            [](const comm::SdoErrorEntry& e) { return e.Kind == shell::SdoErrorWrite && e.ObjectKey == 0x201016; }))
        << "the failed write is in the SDO error list";
    EXPECT_TRUE(lastReplyShowsTheAxisOff());
    chain->step(50ms);
    EXPECT_FALSE(moduleEnabled());
}

// A module that another station has stopped sends no reply: the switch-off
// is not seen, the ending goes on without a box and names the axis in the
// SDO error list.
TEST_F(ProgramEndTest, ASignalNamesAnAxisNotSeenOffInTheErrorList)
{
    const int result = runSwitchingOnThen([this] {
        ui.clear();
        sim::TrafficStream stop;
        stop.id = 0;
        stop.dlc = 2;
        stop.count = 1;
        stop.bytes = {0x02, 1};
        chain->addTraffic(stop);
        chain->step(1ms);
        host.busyChanges.clear();
        std::raise(SIGTERM);
    });
    EXPECT_EQ(result, shell::kEndedBySignal + SIGTERM);
    EXPECT_EQ(ui.messages().size(), 0u) << "no box on a road that asks nothing";
    EXPECT_FALSE(comm::CanIsOpen());
    const std::vector<comm::SdoErrorEntry> listed = errors();
    const auto named = std::find_if(listed.begin(), listed.end(),
                                    [](const comm::SdoErrorEntry& e) { return e.Kind == shell::SdoErrorSwitchOff; });
    ASSERT_NE(named, listed.end()) << "the axis is in the SDO error list";
    EXPECT_EQ(named->Value, kAxis + 1);
    EXPECT_EQ(shell::sdoErrorCodeText(named->Kind, named->Code, named->Value),
              QStringLiteral("Axis 1 may still be enabled: the switch-off did not reach the module."));
    EXPECT_TRUE(std::find(host.busyChanges.begin(), host.busyChanges.end(), true) != host.busyChanges.end())
        << "the busy pointer while waiting";
}

// A protection that could not be given back before the end (its module
// does not answer the writes) is named in the SDO error list, with its node,
// on the road that asks nothing and on File > Exit alike.
class OwedProtectionAtTheEndTest : public ProgramEndTest, public testing::WithParamInterface<bool> {};

TEST_P(OwedProtectionAtTheEndTest, IsNamedInTheErrorListWithItsNode)
{
    const bool signal = GetParam();
    const int result = runSwitchingOnThen(
        [this, signal] {
            ui.clear();
            if (signal) {
                std::raise(SIGTERM);
            } else {
                ui.answerMessage([](const shell::MessageRequest&) { return shell::MsgResult::No; });
                window->menuEntry(QStringLiteral("FileExit"))->trigger();
            }
        },
        [this] { oweTheProtectionAtTheClose(); });
    EXPECT_EQ(result, signal ? shell::kEndedBySignal + SIGTERM : shell::kEndedNormally);
    EXPECT_FALSE(comm::CanIsOpen());
    EXPECT_EQ(odNumber(kSetIndex, 0x16), -1000) << "the module kept it off";
    std::vector<std::int32_t> keys;
    for (const comm::SdoErrorEntry& e : errors())
        if (e.Code == comm::ProtectionOwedAtEnd) {
            keys.push_back(e.ObjectKey);
            EXPECT_EQ(e.Kind, shell::SdoErrorWrite);
            EXPECT_EQ(shell::sdoErrorCodeText(e.Kind, e.Code, e.Value),
                      QStringLiteral("Not written: node 1 was out of reach at the end"));
        }
    EXPECT_EQ(keys, (std::vector<std::int32_t>{0x201016, 0x201017}));
}

INSTANTIATE_TEST_SUITE_P(Endings, OwedProtectionAtTheEndTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Signal" : "FileExit"; });

// The program's device commands, the wire cleared and the module answering
// again as the ending's payment begins.
class WatchedPayment final : public shell::DeviceCommands {
public:
    explicit WatchedPayment(std::function<void()> atThePayment) : atThePayment_(std::move(atThePayment)) {}
    void SendWorkspaceToDevice() override { comm::deviceCommands().SendWorkspaceToDevice(); }
    void ActualizeWorkspace() override { comm::deviceCommands().ActualizeWorkspace(); }
    void PayOwedAtTheEnd() override
    {
        ++payments;
        atThePayment_();
        comm::deviceCommands().PayOwedAtTheEnd();
    }
    void CloseCan() override { comm::deviceCommands().CloseCan(); }

    int payments = 0;

private:
    std::function<void()> atThePayment_;
};

// Every ending while online looks at the module only for what it owes there:
// owing nothing, it sends the module nothing after the last poll pass; owing
// a protection, it reads the scales and puts them back.
enum class Ending { FileExit, Signal, ExitProgram };

struct EndingPaymentCase {
    const char* name;
    Ending ending;
    bool owed;
};

class EndingPaymentTest : public ProgramEndTest, public testing::WithParamInterface<EndingPaymentCase> {};

TEST_P(EndingPaymentTest, AsksTheModuleOnlyForWhatIsOwed)
{
    const EndingPaymentCase c = GetParam();
    WatchedPayment commands([this] {
        clearFaults();
        chain->clearWire();
    });
    ui.answerMessage([](const shell::MessageRequest&) { return shell::MsgResult::No; });
    ui.answerDialog([](QDialog& dialog) {
        dialog.findChild<QPushButton*>(QStringLiteral("Button(%1)").arg(shell::kExitProgram))->click();
    });
    const int result = runSwitchingOnThen(
        [&] {
            switch (c.ending) {
            case Ending::FileExit: window->menuEntry(QStringLiteral("FileExit"))->trigger(); break;
            case Ending::Signal: std::raise(SIGTERM); break;
            case Ending::ExitProgram: poll.armed = true; break;
            }
        },
        [&] {
            if (c.owed)
                oweTheProtectionAtTheClose();
            else
                connectModule();
            shell::installDeviceCommands(&commands);
        });
    const int ended[] = {shell::kEndedNormally, shell::kEndedBySignal + SIGTERM, shell::kExitedFromErrorDialog};
    EXPECT_EQ(result, ended[static_cast<int>(c.ending)]);
    ASSERT_EQ(commands.payments, 1);
    EXPECT_FALSE(comm::CanIsOpen());
    std::size_t requests = 0;
    for (const WireEntry& e : chain->wire())
        if (e.fromAdapter && e.frame.id == 0x601)
            ++requests;
    if (c.owed) {
        EXPECT_EQ(requests, 5u) << "the device check, each scale read, then written back";
        EXPECT_TRUE(protectionOn());
    } else {
        EXPECT_EQ(requests, 0u) << "no device type read, nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, EndingPaymentTest,
    testing::Values(EndingPaymentCase{"FileExitNothingOwed", Ending::FileExit, false},
                    EndingPaymentCase{"SignalNothingOwed", Ending::Signal, false},
                    EndingPaymentCase{"ExitProgramNothingOwed", Ending::ExitProgram, false},
                    EndingPaymentCase{"FileExitOwed", Ending::FileExit, true},
                    EndingPaymentCase{"SignalOwed", Ending::Signal, true},
                    EndingPaymentCase{"ExitProgramOwed", Ending::ExitProgram, true}),
    [](const testing::TestParamInfo<EndingPaymentCase>& info) { return std::string(info.param.name); });

// A run-time error in the first wait of a driving window's close (its
// disable handed to the adapter, for a module that does not answer),
// answered "Exit program": the ending still names the axis it could not
// see off. true: the start-up window's close, false: the tuning window's.
class ErrorInTheMiddleOfACloseTest : public ProgramEndTest, public testing::WithParamInterface<bool> {};

TEST_P(ErrorInTheMiddleOfACloseTest, LeavesTheAxisForTheEndingToName)
{
    const bool startupWindow = GetParam();
    int shown = 0;
    ui.answerDialog([&shown](QDialog& dialog) {
        ++shown;
        dialog.findChild<QPushButton*>(QStringLiteral("Button(%1)").arg(shell::kExitProgram))->click();
    });
    shell::ChildWindow* w = nullptr;
    bool armed = false;
    host.onPause = [&armed] {
        if (std::exchange(armed, false))
            throw std::runtime_error("raised inside the close");
    };
    const int result = runSwitchingOnThen(
        [&] {
            ui.clear();
            chain->node().setSilent(true);
            if (startupWindow)
                ui.answerMessage(shell::MsgResult::Ok);   // "Close Startup window"
            armed = true;
            w->closeWindow();
        },
        [&] {
            w = startupWindow ? static_cast<shell::ChildWindow*>(&axisOnInStartupWindow())
                              : static_cast<shell::ChildWindow*>(&axisOnInTuningWindow());
        });
    host.onPause = nullptr;
    EXPECT_EQ(result, shell::kExitedFromErrorDialog);
    EXPECT_EQ(shown, 1);
    const std::vector<comm::SdoErrorEntry> listed = errors();
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(),
                            [](const comm::SdoErrorEntry& e) {
                                return e.Kind == shell::SdoErrorSwitchOff && e.Value == kAxis + 1;
                            }))
        << "the axis is named in the SDO error list";
}

INSTANTIATE_TEST_SUITE_P(Windows, ErrorInTheMiddleOfACloseTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "StartupWindow" : "TuningWindow");
                         });

// The same error in the start-up window's close, raised in the first wait of
// the write that puts "(D)isabled" back, answered "Resume next": the
// protection stays held whether the module took a part of the write or
// nothing, so a Store of the axis keeps no negative scale in the module's
// memory, and File > Exit then puts it back or names it in the SDO error list.
enum class Module { Answers, SilentDuringTheClose, Silent };

class ProtectionWriteBrokenOffTest : public ProgramEndTest, public testing::WithParamInterface<Module> {};

TEST_P(ProtectionWriteBrokenOffTest, TheProtectionStaysHeldForTheStoreAndTheEnding)
{
    const Module module = GetParam();
    startup_tuning::VOKStartupFrm* w = nullptr;
    raiseAtTheFirstWaitOnceArmed();
    bool checked = false;
    resumeNextThen([&] {
        checked = true;
        EXPECT_TRUE(w->Active()) << "the close was broken off";
        // Held, as the module may keep it off, until the window's retry wrote it.
        if (module != Module::Answers) {
            EXPECT_TRUE(comm::protectionHeldOff(kAxis));
        }
        EXPECT_TRUE(comm::protectionHeldOff(kAxis) || protectionOn());
        EXPECT_EQ(w->LoadLevelProtectionChk(kBase)->isChecked(), comm::protectionHeldOff(kAxis));
        if (module != Module::Silent) {
            chain->node().setSilent(false);
            monitor::devicePoll().PollDevice(true);
            ui.clear();
            // Refused while held; stored once the window's retry put the protection back.
            store(QStringLiteral("  Axis1 parameters"));
            EXPECT_FALSE(stored(memory(), kSetIndex, 0x16).value_or(0) < 0) << "no negative scale in the memory";
            EXPECT_FALSE(stored(memory(), kSetIndex, 0x17).value_or(0) < 0);
            // No ASSERT here: the program must reach its File > Exit below.
            EXPECT_LE(ui.messages().size(), 1u);
            if (!ui.messages().empty()) {
                EXPECT_TRUE(refusesTheStoreOfAxis1(ui.messages()[0].text)) << ui.messages()[0].text.toStdString();
            }
        }
        // File > Exit: no to saving; Ignore at "may still be enabled", OK at any other box.
        ui.clear();
        comm::ClearSdoErrorList();
        for (int box = 0; box < 6; ++box)
            ui.answerMessage([](const shell::MessageRequest& r) {
                if (r.title == QStringLiteral("Save Workspace?"))
                    return shell::MsgResult::No;
                return r.buttons == shell::MsgButtons::RetryIgnoreCancel ? shell::MsgResult::Ignore
                                                                          : shell::MsgResult::Ok;
            });
        window->menuEntry(QStringLiteral("FileExit"))->trigger();
    });
    const int result = runSwitchingOnThen(
        [&] {
            ui.clear();
            if (module != Module::Answers)
                chain->node().setSilent(true);
            ui.answerMessage(shell::MsgResult::Ok);   // "Close Startup window"
            errorArmed = true;
            w->closeWindow();
        },
        [&] { w = &axisOnInStartupWindow(); });
    host.onPause = nullptr;
    ASSERT_TRUE(checked);
    EXPECT_EQ(result, shell::kEndedNormally);
    if (module != Module::Silent) {
        EXPECT_TRUE(protectionOn()) << "put back by the ending";
    } else {
        const std::vector<comm::SdoErrorEntry> listed = errors();
        EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](const comm::SdoErrorEntry& e) {
            return e.Kind == shell::SdoErrorWrite && (e.ObjectKey == 0x201016 || e.ObjectKey == 0x201017);
        })) << "the write the module did not answer is named";
    }
    EXPECT_FALSE(stored(memory(), kSetIndex, 0x16).value_or(0) < 0);
    EXPECT_FALSE(stored(memory(), kSetIndex, 0x17).value_or(0) < 0);
}

INSTANTIATE_TEST_SUITE_P(Modules, ProtectionWriteBrokenOffTest,
                         testing::Values(Module::Answers, Module::SilentDuringTheClose, Module::Silent),
                         [](const testing::TestParamInfo<Module>& info) {
                             switch (info.param) {
                             case Module::Answers: return std::string("Answers");
                             case Module::SilentDuringTheClose: return std::string("SilentDuringTheClose");
                             case Module::Silent: return std::string("Silent");
                             }
                             return std::string();
                         });

// "(D)isabled" unticked, the write that puts the protection back broken off
// by a run-time error at its first wait, answered "Exit program": the
// protection stays held until the module took it, so the ending puts it back.
TEST_F(ProgramEndTest, AnUntickTheErrorBrokeOffLeavesTheProtectionForTheEnding)
{
    startup_tuning::VOKStartupFrm* w = nullptr;
    raiseAtTheFirstWaitOnceArmed();
    ui.answerDialog([](QDialog& dialog) {
        dialog.findChild<QPushButton*>(QStringLiteral("Button(%1)").arg(shell::kExitProgram))->click();
    });
    const int result = runSwitchingOnThen(
        [&] {
            ui.clear();
            comm::ClearSdoErrorList();
            errorArmed = true;
            w->LoadLevelProtectionChk(kBase)->click();
        },
        [&] {
            w = &openStartupWindow();
            start(*w);
            w->LoadLevelProtectionChk(kBase)->click();
            ASSERT_EQ(odNumber(kSetIndex, 0x17), -1000) << "protection off";
        });
    host.onPause = nullptr;
    EXPECT_FALSE(errorArmed) << "the error was raised";
    EXPECT_EQ(result, shell::kExitedFromErrorDialog);
    EXPECT_FALSE(comm::CanIsOpen());
    EXPECT_TRUE(protectionOn()) << "put back by the ending";
    const std::vector<comm::SdoErrorEntry> listed = errors();
    EXPECT_TRUE(std::none_of(listed.begin(), listed.end(), [](const comm::SdoErrorEntry& e) {
        return e.Code == comm::ProtectionOwedAtEnd;
    })) << "nothing left owed to name";
}

// The program's endings with a run-time error raised at the first wait of a
// driving window's unload, which the main window takes in silently: what the
// window still held is owed, and paid before the adapter closes to the module
// that still answers (a protection held off is put back); an axis not seen off
// is named by its switch-off entry, with no box on the roads that ask nothing.
// The File > Exit road with an axis on breaks its closing question off, not
// its unload, which then runs whole. A module silent at the broken wait misses
// the disable (another module acknowledges it) and answers again before the
// ending's payment: only the disable the window handed over switches it off.
enum class Holds { ProtectionOff, StartupAxisOn, TuningAxisOn };

struct BrokenUnloadCase {
    const char* name;
    Ending ending;
    Holds holds;
    bool silentAtTheWait = false;
};

class UnloadBrokenOffTest : public ProgramEndTest, public testing::WithParamInterface<BrokenUnloadCase> {};

TEST_P(UnloadBrokenOffTest, TheEndingPaysOrNamesWhatTheWindowStillHeld)
{
    const BrokenUnloadCase c = GetParam();
    shell::ChildWindow* w = nullptr;
    if (c.silentAtTheWait) {
        otherModules = {ModuleDescription{.node = 2, .options = {"PdoPeriodMs=10"}}};
        raiseAtTheFirstWaitOnceArmed([this] {
            chain->step(5ms);
            ASSERT_TRUE(moduleEnabled()) << "the disable did not reach the module";
            chain->node(0).setSilent(false);
        });
    } else {
        raiseAtTheFirstWaitOnceArmed();
    }
    ui.answerDialog([this](QDialog& dialog) {
        errorArmed = true;
        dialog.findChild<QPushButton*>(QStringLiteral("Button(%1)").arg(shell::kExitProgram))->click();
    });
    const auto holdIt = [&] {
        switch (c.holds) {
        case Holds::ProtectionOff: {
            startup_tuning::VOKStartupFrm& startup = openStartupWindow();
            start(startup);
            startup.LoadLevelProtectionChk(kBase)->click();
            ASSERT_EQ(odNumber(kSetIndex, 0x17), -1000) << "protection off";
            w = &startup;
            break;
        }
        case Holds::StartupAxisOn: w = &axisOnInStartupWindow(); break;
        case Holds::TuningAxisOn: w = &axisOnInTuningWindow(); break;
        }
    };
    const int result = runSwitchingOnThen(
        [&] {
            ui.clear();
            comm::ClearSdoErrorList();
            // Polled now, the loop's own poll is not due before the ending: the unload waits first.
            monitor::devicePoll().PollDevice(true);
            if (c.silentAtTheWait)
                chain->node(0).setSilent(true);
            switch (c.ending) {
            case Ending::FileExit:
                shell::shared().WorkspaceChanged = true;
                ui.answerMessage(shell::MsgResult::No);   // "Save Workspace?"
                errorArmed = true;
                window->menuEntry(QStringLiteral("FileExit"))->trigger();
                break;
            case Ending::Signal:
                errorArmed = true;
                std::raise(SIGTERM);
                break;
            case Ending::ExitProgram: poll.armed = true; break;
            }
        },
        holdIt);
    host.onPause = nullptr;
    switch (c.ending) {
    case Ending::FileExit:
        EXPECT_EQ(result, shell::kEndedNormally);
        EXPECT_EQ(messageTitles(), (std::vector<QString>{QStringLiteral("Save Workspace?")}));
        break;
    case Ending::Signal:
        EXPECT_EQ(result, shell::kEndedBySignal + SIGTERM);
        EXPECT_EQ(ui.messages().size(), 0u) << "no box on a road that asks nothing";
        break;
    case Ending::ExitProgram:
        EXPECT_EQ(result, shell::kExitedFromErrorDialog);
        EXPECT_EQ(ui.messages().size(), 0u) << "no box on a road that asks nothing";
        break;
    }
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(errorArmed) << "the error was raised";
    EXPECT_TRUE(w->loaded()) << "the unload was broken off";
    EXPECT_FALSE(comm::CanIsOpen());
    const std::vector<comm::SdoErrorEntry> listed = errors();
    // The module answers to the end: what the broken unload left owed is paid, not named.
    EXPECT_EQ(odNumber(kSetIndex, 0x17), 1000) << "the protection is back";
    EXPECT_TRUE(std::none_of(listed.begin(), listed.end(), [](const comm::SdoErrorEntry& e) {
        return e.Code == comm::ProtectionOwedAtEnd;
    })) << "nothing left owed to name";
    if (c.holds != Holds::ProtectionOff) {
        EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](const comm::SdoErrorEntry& e) {
            return e.Kind == shell::SdoErrorSwitchOff && e.Value == kAxis + 1;
        })) << "the axis not seen off is named";
        EXPECT_EQ(lastCommand().control & kEnableBit, 0) << "its disable went out before the wait";
        chain->step(50ms);
        EXPECT_FALSE(moduleEnabled());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, UnloadBrokenOffTest,
    testing::Values(BrokenUnloadCase{"FileExitProtectionOff", Ending::FileExit, Holds::ProtectionOff},
                    BrokenUnloadCase{"SignalProtectionOff", Ending::Signal, Holds::ProtectionOff},
                    BrokenUnloadCase{"ExitProgramProtectionOff", Ending::ExitProgram, Holds::ProtectionOff},
                    BrokenUnloadCase{"SignalStartupAxisOn", Ending::Signal, Holds::StartupAxisOn},
                    BrokenUnloadCase{"ExitProgramStartupAxisOn", Ending::ExitProgram, Holds::StartupAxisOn},
                    BrokenUnloadCase{"SignalTuningAxisOn", Ending::Signal, Holds::TuningAxisOn},
                    BrokenUnloadCase{"ExitProgramTuningAxisOn", Ending::ExitProgram, Holds::TuningAxisOn},
                    BrokenUnloadCase{"SignalStartupAxisOnSilent", Ending::Signal, Holds::StartupAxisOn, true},
                    BrokenUnloadCase{"ExitProgramStartupAxisOnSilent", Ending::ExitProgram, Holds::StartupAxisOn, true},
                    BrokenUnloadCase{"SignalTuningAxisOnSilent", Ending::Signal, Holds::TuningAxisOn, true},
                    BrokenUnloadCase{"ExitProgramTuningAxisOnSilent", Ending::ExitProgram, Holds::TuningAxisOn, true}),
    [](const testing::TestParamInfo<BrokenUnloadCase>& info) { return std::string(info.param.name); });

// File > Exit with no window open and a run-time error raised after the exit
// was taken: at the poll of the loop's same pass, at the ending's last look
// at the module (a protection owed there is paid to it before the adapter
// closes), or in the connection's close. The answer in the error dialog gives the exit code,
// as anywhere else in the loop, and no error leaves the program unanswered.
enum class RaisedAt { SamePassPoll, EndingsPayment, ConnectionsClose };

struct ErrorAfterExitCase {
    const char* name;
    RaisedAt at;
    int choice;
};

// The program's device commands, whose close of the connection fails with a run-time error once armed.
class FailingClose final : public shell::DeviceCommands {
public:
    void SendWorkspaceToDevice() override { comm::deviceCommands().SendWorkspaceToDevice(); }
    void ActualizeWorkspace() override { comm::deviceCommands().ActualizeWorkspace(); }
    void PayOwedAtTheEnd() override { comm::deviceCommands().PayOwedAtTheEnd(); }
    void CloseCan() override
    {
        if (std::exchange(armed, false))
            throw std::runtime_error("The close failed");
        comm::deviceCommands().CloseCan();
    }

    bool armed = false;
};

class ErrorAfterFileExitTest : public ProgramEndTest, public testing::WithParamInterface<ErrorAfterExitCase> {};

TEST_P(ErrorAfterFileExitTest, TheAnswerGivesTheExitCode)
{
    const ErrorAfterExitCase c = GetParam();
    FailingClose close;
    raiseAtTheFirstWaitOnceArmed();
    int shown = 0;
    ui.answerDialog([&shown, &c](QDialog& dialog) {
        ++shown;
        dialog.findChild<QPushButton*>(QStringLiteral("Button(%1)").arg(c.choice))->click();
    });
    const int result = runSwitchingOnThen(
        [this, &c, &close] {
            // Polled now, the loop's own poll is not due before the ending.
            monitor::devicePoll().PollDevice(true);
            shell::shared().WorkspaceChanged = false;
            window->menuEntry(QStringLiteral("FileExit"))->trigger();
            ASSERT_TRUE(shell::shared().ExitRequested) << "the exit was taken";
            switch (c.at) {
            case RaisedAt::SamePassPoll: poll.armed = true; break;
            case RaisedAt::EndingsPayment: errorArmed = true; break;
            case RaisedAt::ConnectionsClose: close.armed = true; break;
            }
        },
        [this, &c, &close] {
            if (c.at == RaisedAt::EndingsPayment)
                oweTheProtectionAtTheClose();
            else
                connectModule();
            shell::installDeviceCommands(&close);
        });
    host.onPause = nullptr;
    EXPECT_FALSE(errorArmed || close.armed) << "the error was raised";
    EXPECT_EQ(shown, 1) << "one error, one answer";
    EXPECT_EQ(result, c.choice == shell::kExitProgram ? shell::kExitedFromErrorDialog : shell::kEndedNormally);
    // A close the error broke off and nobody tried again leaves the adapter to the process's end.
    EXPECT_EQ(comm::CanIsOpen(), c.at == RaisedAt::ConnectionsClose && c.choice != shell::kTryAgain);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ErrorAfterFileExitTest,
    testing::Values(ErrorAfterExitCase{"PollExitProgram", RaisedAt::SamePassPoll, shell::kExitProgram},
                    ErrorAfterExitCase{"PollResumeNext", RaisedAt::SamePassPoll, shell::kResumeNext},
                    ErrorAfterExitCase{"PaymentExitProgram", RaisedAt::EndingsPayment, shell::kExitProgram},
                    ErrorAfterExitCase{"PaymentResumeNext", RaisedAt::EndingsPayment, shell::kResumeNext},
                    ErrorAfterExitCase{"CloseExitProgram", RaisedAt::ConnectionsClose, shell::kExitProgram},
                    ErrorAfterExitCase{"CloseTryAgain", RaisedAt::ConnectionsClose, shell::kTryAgain}),
    [](const testing::TestParamInfo<ErrorAfterExitCase>& info) { return std::string(info.param.name); });

// The same error in the connection's close at an ending that asks nothing
// (a termination signal, "Exit program" after an error in the poll): the
// error dialog takes it and the program ends with the ending's code, the
// adapter left to the process's end. true: the signal.
class ErrorInAnUnaskedEndingsCloseTest : public ProgramEndTest, public testing::WithParamInterface<bool> {};

TEST_P(ErrorInAnUnaskedEndingsCloseTest, TheErrorDialogTakesItAndTheProgramEnds)
{
    const bool signal = GetParam();
    FailingClose close;
    int shown = 0;
    for (int error = 0; error < 2; ++error)
        ui.answerDialog([&shown](QDialog& dialog) {
            ++shown;
            dialog.findChild<QPushButton*>(QStringLiteral("Button(%1)").arg(shell::kExitProgram))->click();
        });
    const int result = runSwitchingOnThen(
        [this, signal, &close] {
            close.armed = true;
            if (signal)
                std::raise(SIGTERM);
            else
                poll.armed = true;
        },
        [this, &close] {
            connectModule();
            shell::installDeviceCommands(&close);
        });
    EXPECT_FALSE(close.armed) << "the error was raised";
    EXPECT_EQ(result, signal ? shell::kEndedBySignal + SIGTERM : shell::kExitedFromErrorDialog);
    EXPECT_EQ(shown, signal ? 1 : 2) << "the close's error in the dialog";
    EXPECT_TRUE(comm::CanIsOpen());
}

INSTANTIATE_TEST_SUITE_P(Endings, ErrorInAnUnaskedEndingsCloseTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Signal" : "ExitProgram");
                         });

// After a driving window's close that a run-time error broke off, answered
// "Resume next", the window's close box closes it: the error did not unwind
// through Qt's own close. true: the start-up window, false: the tuning window.
class CloseAfterABrokenOffCloseTest : public ProgramEndTest, public testing::WithParamInterface<bool> {};

TEST_P(CloseAfterABrokenOffCloseTest, TheCloseBoxClosesTheWindow)
{
    const bool startupWindow = GetParam();
    shell::ChildWindow* w = nullptr;
    raiseAtTheFirstWaitOnceArmed();
    bool closed = false;
    resumeNextThen([&] {
        EXPECT_TRUE(w->loaded()) << "the close was broken off";
        chain->node().setSilent(false);
        w->closeWindow();
        closed = !w->loaded();
        ui.answerMessage(shell::MsgResult::No);   // File > Exit: "Save Workspace?"
        window->menuEntry(QStringLiteral("FileExit"))->trigger();
    });
    const int result = runSwitchingOnThen(
        [&] {
            ui.clear();
            if (startupWindow)
                ui.answerMessage(shell::MsgResult::Ok);   // "Close Startup window"
            // No reply shows the axis off before the close's first wait, where the error strikes.
            chain->node().setSilent(true);
            errorArmed = true;
            w->closeWindow();
        },
        [&] {
            w = startupWindow ? static_cast<shell::ChildWindow*>(&axisOnInStartupWindow())
                              : static_cast<shell::ChildWindow*>(&axisOnInTuningWindow());
        });
    host.onPause = nullptr;
    EXPECT_TRUE(closed) << "closed by its close box";
    EXPECT_EQ(result, shell::kEndedNormally);
    chain->step(50ms);
    EXPECT_FALSE(moduleEnabled());
}

INSTANTIATE_TEST_SUITE_P(Windows, CloseAfterABrokenOffCloseTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "StartupWindow" : "TuningWindow");
                         });

// A termination signal while the run-time error dialog is open answers it
// as Esc does and ends the program: the axis is switched off and its
// protection put back without a question.
TEST_F(ProgramEndTest, ASignalClosesTheOpenErrorDialogAndEndsWithoutAsking)
{
    bool openAfterTheSignal = true;
    int shown = 0;
    ui.answerDialog([&](QDialog& dialog) {
        ++shown;
        std::raise(SIGTERM);
        QCoreApplication::processEvents();
        openAfterTheSignal = dialog.isVisible();
    });
    const int result = runSwitchingOnThen([this] {
        ui.clear();
        poll.armed = true;
    });
    EXPECT_FALSE(openAfterTheSignal) << "closed by the signal";
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(result, shell::kEndedBySignal + SIGTERM);
    EXPECT_EQ(ui.messages().size(), 0u) << "no question";
    expectSwitchedOffBeforeTheConnectionClosed();
}

// A run-time error raised inside an SDO wait while the start-up window drives
// axis 1, answered "Try again" or "Resume next": the transfer it left gives
// its channel up, the axis runs on as the window shows it, and File > Exit
// then switches it off, puts the protection back and ends the program at once.
class ErrorInsideAnSdoWaitTest : public ProgramEndTest, public testing::WithParamInterface<int> {};

TEST_P(ErrorInsideAnSdoWaitTest, TheDriveAndTheWindowsStayAndExitEndsAtOnce)
{
    const int choice = GetParam();
    startup_tuning::VOKStartupFrm* w = nullptr;
    bool armed = false;
    host.onPause = [&armed] {
        if (std::exchange(armed, false))
            throw std::runtime_error("raised inside an SDO wait");
    };
    int shown = 0;
    bool exited = false;
    double exitAt = 0;
    ui.answerDialog([&](QDialog& dialog) {
        ++shown;
        dialog.findChild<QPushButton*>(QStringLiteral("Button(%1)").arg(choice))->click();
        QTimer::singleShot(0, [&] {
            // The drive and the window as they were, the device reachable.
            runStartupTimers(*chain, *w, 3);
            monitor::devicePoll().PollDevice(true);
            EXPECT_EQ(comm::tavlink()->StatusSDOchannel(1, nullptr), 0) << "the channel is free";
            EXPECT_TRUE(shell::shared().Online);
            EXPECT_TRUE(w->Active());
            EXPECT_EQ(w->cycle().axis(kAxis).AxisState, startup_tuning::AxisOn);
            EXPECT_TRUE(w->OnChk(kBase)->isChecked());
            EXPECT_TRUE(w->LoadLevelProtectionChk(kBase)->isChecked());
            EXPECT_EQ(odNumber(kSetIndex, 0x16), -1000);
            EXPECT_TRUE(moduleEnabled());
            EXPECT_EQ(w->cycle().commandFrame()[0] & kEnableBit, kEnableBit);
            // File > Exit: no to saving, OK at the start-up window.
            ui.clear();
            chain->clearWire();
            ui.answerMessage(shell::MsgResult::No);
            ui.answerMessage(shell::MsgResult::Ok);
            exitAt = platform::clockSeconds();
            exited = true;
            window->menuEntry(QStringLiteral("FileExit"))->trigger();
        });
    });
    const int result = runSwitchingOnThen(
        [&] {
            ui.clear();
            armed = true;
        },
        [&] { w = &axisOnInStartupWindow(); });
    host.onPause = nullptr;
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(exited);
    EXPECT_EQ(result, shell::kEndedNormally);
    EXPECT_LT(platform::clockSeconds() - exitAt, 1.0) << "ends at once";
    EXPECT_EQ(messageTitles(), (std::vector<QString>{QStringLiteral("Save Workspace?"),
                                                     QStringLiteral("Close Startup window")}));
    expectSwitchedOffBeforeTheConnectionClosed();
}

INSTANTIATE_TEST_SUITE_P(Choices, ErrorInsideAnSdoWaitTest, testing::Values(shell::kTryAgain, shell::kResumeNext),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == shell::kTryAgain ? "TryAgain" : "ResumeNext");
                         });

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalTest, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM"
                                                : info.param == SIGINT ? "SIGINT"
                                                                       : "SIGHUP");
                         });

} // namespace
} // namespace korvane::test
