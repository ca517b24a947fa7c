#include "shell/startup/termination_signals.h"

#include "shell/ui/modal_escape.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

namespace korvane::shell {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler's end of the socket pair; -1 while no instance lives.
std::atomic<int> handlerSocket{-1};
// The living instance, read on the program's thread.
const TerminationSignals* living = nullptr;
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

// Async-signal-safe only: one write, errno kept. A full socket drops the
// number; one already waiting ends the program as well.
extern "C" void onTerminationSignal(int signal)
{
    const int savedErrno = errno;
    const int fd = handlerSocket.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals()
{
    // Without a socket pair the signals keep their former handling.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sockets_) != 0)
        return;
    handlerSocket.store(sockets_[1]);
    living = this;
    notifier_ = std::make_unique<QSocketNotifier>(sockets_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readSignals(); });

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &former_[i]);
}

TerminationSignals::~TerminationSignals()
{
    if (!notifier_)
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &former_[i], nullptr);
    handlerSocket.store(-1);
    living = nullptr;
    modalEscape_.reset();
    notifier_.reset();
    ::close(sockets_[0]);
    ::close(sockets_[1]);
}

void TerminationSignals::readSignals()
{
    unsigned char byte = 0;
    while (::read(sockets_[0], &byte, 1) == 1) {
        if (received_ == 0)
            received_ = byte;
    }
    if (received_ != 0 && !modalEscape_)
        modalEscape_ = std::make_unique<ModalEscape>();
}

int TerminationSignals::pending()
{
    return living ? living->received() : 0;
}

} // namespace korvane::shell
