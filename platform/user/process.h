#pragma once
// Starting another program with an argument list. Never through a shell, so
// no argument is ever parsed again: blanks, quotes and ";" reach the program
// as they were given.

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace korvane::platform {

struct ExitStatus {
    bool exited = false;    // ended by itself; `code` is its exit code
    int code = 0;
    int signal = 0;         // the signal that ended it, when it did not end by itself

    bool succeeded() const { return exited && code == 0; }
};

// A started program. Move-only. A process that is dropped without waiting
// goes on running; it is reaped in the background when it ends, so it never
// stays behind as a zombie.
class ChildProcess {
public:
    // `program` with a "/" is taken as a path, otherwise it is looked up in
    // $PATH. The program receives `program` as argument 0, then `arguments`.
    // Nothing, with the cause in `error`, when it cannot be started (also when
    // the program does not exist or may not be executed).
    static std::optional<ChildProcess> start(const std::string& program, const std::vector<std::string>& arguments,
                                             std::string* error = nullptr);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const { return pid_; }
    // Blocks until the program ends. Once it has ended, repeated calls give
    // the same status.
    ExitStatus waitForExit();
    // The status when it has ended, nothing while it runs.
    std::optional<ExitStatus> exitStatus();

private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    void release();

    pid_t pid_ = -1;
    std::optional<ExitStatus> status_;
};

} // namespace korvane::platform
