#pragma once
// SIGTERM, SIGINT and SIGHUP as an event of the program's loop instead of
// the process's end: the handler only writes the signal's number into a
// socket pair, and a socket notifier hands it to the loop, which then ends the
// program through its own steps. It is taken in wherever events run, also in
// the wait of a modal window or of a device transfer: from then on every modal
// window is answered as Esc answers it and such waits give up, so the program
// reaches its loop's end. One instance at a time; the signals' former handling
// comes back when it goes.

#include <csignal>
#include <memory>

class QSocketNotifier;

namespace korvane::shell {

class ModalEscape;

class TerminationSignals {
public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The first signal that arrived, 0 while none has.
    int received() const { return received_; }
    // That of the living instance; 0 without one.
    static int pending();

private:
    void readSignals();

    int sockets_[2] = {-1, -1};   // [0] read by the loop, [1] written by the handler
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<ModalEscape> modalEscape_;
    struct sigaction former_[3] = {};
    int received_ = 0;
};

} // namespace korvane::shell
