/*
 * Starts programs with posix_spawn and collects their end through waitpid. start returns a
 * ChildProcess that owns the pid; waitForExit and exitStatus keep the result in status_, because a
 * child can be reaped just once. release leaves a child without a status to a background thread.
 */
#include "process.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace korvane::platform {
namespace {

// An exit with code 3 gives exited and code 3; a child killed by SIGKILL gives signal 9 with
// exited still false.
ExitStatus statusOf(int raw)
{
    ExitStatus status;
    if (WIFEXITED(raw)) {
        status.exited = true;
        status.code = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        status.signal = WTERMSIG(raw);
    }
    return status;
}

} // namespace

std::optional<ChildProcess> ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                                                std::string* error)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    // The list borrows the strings of program and arguments, which outlive the spawn call.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // glibc reports a failed exec as the result of posix_spawn itself.
    pid_t pid = -1;
    const bool searchPath = program.find('/') == std::string::npos;
    const int result = program.empty()
        ? ENOENT
        : (searchPath ? ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)
                      : ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ));
    if (result != 0) {
        if (error)
            *error = "Cannot start \"" + program + "\": " + std::strerror(result);
        return std::nullopt;
    }
    return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), status_(other.status_)
{
    // The emptied source no longer owns the pid; otherwise its destructor would start a reaper
    // that competes for the status.
    other.pid_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        release();
        pid_ = other.pid_;
        status_ = other.status_;
        other.pid_ = -1;
    }
    return *this;
}

ChildProcess::~ChildProcess()
{
    release();
}

void ChildProcess::release()
{
    if (pid_ > 0 && !status_) {
        // waitpid blocks here, so it gets a detached thread with its own copy of the pid, as this
        // object may be gone before the child ends.
        std::thread([pid = pid_] {
            int ignored;
            while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    pid_ = -1;
}

ExitStatus ChildProcess::waitForExit()
{
    if (!status_ && pid_ > 0) {
        int raw = 0;
        pid_t r;
        while ((r = ::waitpid(pid_, &raw, 0)) < 0 && errno == EINTR) {
        }
        // A failed wait is stored as a default status, for which succeeded() is false.
        status_ = r == pid_ ? statusOf(raw) : ExitStatus{};
    }
    return status_.value_or(ExitStatus{});
}

std::optional<ExitStatus> ChildProcess::exitStatus()
{
    if (!status_ && pid_ > 0) {
        int raw = 0;
        pid_t r;
        while ((r = ::waitpid(pid_, &raw, WNOHANG)) < 0 && errno == EINTR) {
        }
        // With WNOHANG a result of 0 means still running: status_ stays empty and the next call
        // asks again.
        if (r == pid_)
            status_ = statusOf(raw);
        else if (r < 0)
            status_ = ExitStatus{}; // not our child any more: nothing left to wait for
    }
    return status_;
}

} // namespace korvane::platform
