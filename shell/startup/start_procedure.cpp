#include "shell/startup/start_procedure.h"

#include "platform/user/single_instance.h"
#include "platform/user/system_directory.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/program_state.h"
#include "shell/core/runtime_error_numbers.h"
#include "shell/core/text_tables.h"
#include "shell/core/user_settings.h"
#include "shell/core/workspace_defaults.h"
#include "shell/forms/device_commands.h"
#include "shell/startup/termination_signals.h"
#include "shell/ui/platform_message_boxes.h"
#include "shell/ui/ui_service.h"
#include "shell/windows/global_error_dialog.h"
#include "shell/windows/main_window.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace korvane::shell {

namespace {

std::function<bool()> recorderBusy;

// The run-time error numbers the error dialog shows.
RuntimeError runtimeErrorOf(const std::exception& e)
{
    int number = InvalidProcedureCall;
    if (dynamic_cast<const std::range_error*>(&e) || dynamic_cast<const std::out_of_range*>(&e))
        number = OverflowError;
    else if (dynamic_cast<const std::invalid_argument*>(&e))
        number = TypeMismatch;
    return {number, QString::fromStdString(e.what()), QStringLiteral("Korvane")};
}

void driverErrorBox()
{
    showMessage(QStringLiteral("Tavlink32 driver is not (correct) installed!\rThis application will be closed.\r\r"),
                QStringLiteral("Korvane driver error"), MsgIcon::Critical);
}

} // namespace

void setRecorderBusyQuery(std::function<bool()> busy)
{
    recorderBusy = std::move(busy);
}

int PollWakeMs(double seconds)
{
    return std::max(10, static_cast<int>(std::ceil(seconds * 1000.0)) + 1);
}

StartProcedure::StartProcedure(StartOptions options)
    : options_(std::move(options))
{
}

bool StartProcedure::guarded(const std::function<void()>& statement)
{
    for (;;) {
        try {
            statement();
            return true;
        } catch (const std::exception& e) {
            const int choice = GlobalErrFrm::instance().ErrorHandler(runtimeErrorOf(e), QString());
            // A termination signal answered the dialog with Esc: the program ends.
            if (TerminationSignals::pending() != 0)
                return false;
            switch (choice) {
            case kTryAgain: continue;
            case kExitProgram: return false;
            default: return true;   // resume next
            }
        }
    }
}

// The error dialog's "Exit program" and a termination signal end the program
// without the closing questions, but not with a drive left running: every
// window that drives the device unloads, switching its axes off with their
// protection back, before the recording ends and the adapter closes.
int StartProcedure::endUnasked(int code)
{
    guarded([] {
        if (MainFrm* window = MainFrm::existing())
            window->UnloadDrivingWindows();
    });
    // What an unload broken off left owed to a module that answers goes back before the adapter closes.
    guarded([] { deviceCommands().PayOwedAtTheEnd(); });
    guarded([] { recorderServices().FinishRecording(); });
    guarded([] { deviceCommands().CloseCan(); });
    return code;
}

int StartProcedure::Main()
{
    MainFrm::setHelpFile(QString::fromStdString((options_.programDir / "Help" / "Korvane.html").string()));

    std::optional<platform::SingleInstanceLock> instance;
    if (platform::SingleInstanceLock::acquire(options_.instanceName, instance)
        == platform::SingleInstanceLock::Outcome::AlreadyRunning) {
        showMessage(QStringLiteral("Program is already running on this system!\rThis application will be closed."),
                    QStringLiteral("Instance error"), MsgIcon::Critical);
        return kSecondInstance;
    }

    // The library shows its own messages while it binds the driver.
    installPlatformMessageBoxes();
    if (InstallCanDriver(options_.programDir, options_.installer) == 0
        || !options_.loadLibrary(
            driverFilePaths(GetWindowsKind(), platform::systemDirectory(), options_.programDir).installedLibrary)) {
        driverErrorBox();
        return kDriverError;
    }
    if (options_.installDeviceParts)
        options_.installDeviceParts();
    return Run();
}

int StartProcedure::Run()
{
    const TerminationSignals termination;
    if (!startUp())
        return endUnasked(termination.received() != 0 ? kEndedBySignal + termination.received()
                                                       : kExitedFromErrorDialog);
    return loopAndEnd(termination);
}

int StartProcedure::RunStarted()
{
    const TerminationSignals termination;
    return loopAndEnd(termination);
}

int StartProcedure::loopAndEnd(const TerminationSignals& termination)
{
    // "Exit program" gives its code also when it answered an error raised
    // after File > Exit was taken (the same pass's poll, a close raised again).
    const bool loopEnded = mainLoop(termination);
    if (loopEnded && shared().ExitRequested)
        return shutDown();
    if (termination.received() != 0)
        return endUnasked(kEndedBySignal + termination.received());
    return endUnasked(kExitedFromErrorDialog);
}

bool StartProcedure::startUp()
{
    SharedState& s = shared();
    const std::function<void()> steps[] = {
        [] { InitErrorTexts(); },
        [] { ResetWorkspaceData(true); },
        [&s] {
            s.Master = 0;
            s.WorkspaceChanged = false;
            s.AutoPhaseAxis = 0;
        },
        [&s] { s.AppName = MakeAppName(); },
        [] { ReadSettings(); },
        [] { recorderServices().LoadRecording(recorderServices().CurrentRecording()); },
        [] {
            MainFrm& window = MainFrm::instance();
            window.Form_Load();
            window.show();
        },
        [&s] { s.PollEnabled = true; },
    };
    for (const auto& step : steps)
        if (!guarded(step))
            return false;
    return true;
}

bool StartProcedure::mainLoop(const TerminationSignals& termination)
{
    SharedState& s = shared();
    // Wakes the loop just when the device poll falls due while nothing else
    // happens. The poll counts its refresh time from the end of its last
    // pass, so a wake at a fixed interval would find it not yet due every
    // other time.
    QTimer pollWake;
    pollWake.setSingleShot(true);
    pollWake.setTimerType(Qt::PreciseTimer);
    auto* dispatcher = QAbstractEventDispatcher::instance();
    bool waitForEvents = false;
    do {
        const bool passOk = guarded([&] {
            if (waitForEvents)
                dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }) && guarded([] { recorderServices().RecordMessages(); })
            && guarded([] { monitorServices().PollDevice(false); });
        if (!passOk)
            return false;
        pollWake.start(PollWakeMs(monitorServices().SecondsToNextPoll()));
        waitForEvents = !(recorderBusy && recorderBusy());
    } while (!s.ExitRequested && termination.received() == 0);
    return true;
}

int StartProcedure::shutDown()
{
    shared().PollEnabled = false;
    if (!guarded([] { recorderServices().FinishRecording(); }))
        return endUnasked(kExitedFromErrorDialog);
    const bool written = guarded([] {
        QString error;
        if (!WriteSettings(&error))
            throw std::runtime_error("Could not write the settings: " + error.toStdString());
    });
    if (!written)
        return endUnasked(kExitedFromErrorDialog);
    if (!guarded([] { deviceCommands().PayOwedAtTheEnd(); }))
        return endUnasked(kExitedFromErrorDialog);
    // Its wait for the commands still queued lets events run, where a run-time error may come too.
    const bool closed = guarded([] { deviceCommands().CloseCan(); });
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return closed ? kEndedNormally : kExitedFromErrorDialog;
}

} // namespace korvane::shell
