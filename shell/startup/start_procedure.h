#pragma once
// Main: brings the program up in its fixed order (help file, single
// instance, installer check, library, shared data, settings, recorder, main
// window), runs the loop of window events, recorder step and device poll
// until the main window asks to end, and brings it down again.

#include "shell/startup/installer_check.h"

#include <QString>

#include <filesystem>
#include <functional>

namespace korvane::shell {

struct StartOptions {
    std::filesystem::path programDir = programDirectory();
    InstallerActions installer = defaultInstallerActions();
    // The first call into the library when the installer check did not load it
    // (the program's composition root gives it, as it gives the installer's).
    std::function<bool(const std::filesystem::path& library)> loadLibrary;
    // Installs the device communication once the library is loaded (the
    // program's composition root gives it).
    std::function<void()> installDeviceParts;
    // Name of the single-instance lock.
    std::string instanceName = "korvane";
};

// Exit codes of the program.
enum StartResult : int {
    kEndedNormally = 0,
    kSecondInstance = 1,
    kDriverError = 2,
    kExitedFromErrorDialog = 3,
    // Plus the signal's number, as a shell reports a process a signal ended.
    kEndedBySignal = 128,
};

// While it answers true the loop does not wait for events (a recording runs).
void setRecorderBusyQuery(std::function<bool()> busy);

// The main loop's wake, in milliseconds, for a device poll due in `seconds`:
// just past the due time, as the poll acts only once its refresh time has
// passed, and never sooner than 10 ms, so that a poll that keeps failing
// cannot keep the loop busy.
int PollWakeMs(double seconds);

class TerminationSignals;

class StartProcedure {
public:
    explicit StartProcedure(StartOptions options = {});
    int Main();
    // What Main runs once the library is loaded: the start-up of the shared
    // data and the windows, the loop and the program's end.
    int Run();
    // The loop and the end alone, for a program whose start-up its caller
    // made (the tests that end a program in the middle of its work).
    int RunStarted();

private:
    // One statement under the general error handler; false after "Exit program".
    bool guarded(const std::function<void()>& statement);
    bool startUp();
    // Until the main window asks to end, "Exit program" or a termination signal.
    // False when a run-time error ended it ("Exit program", or a signal at the error dialog).
    bool mainLoop(const TerminationSignals& termination);
    // The loop, then the end it came to.
    int loopAndEnd(const TerminationSignals& termination);
    int shutDown();
    // The endings that ask nothing, with the result `code`.
    int endUnasked(int code);

    StartOptions options_;
};

} // namespace korvane::shell
