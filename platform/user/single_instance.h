#pragma once
// One running instance per user. The instance holds an flock on a file in the
// per-user runtime folder; the kernel drops the lock when the process ends in
// whatever way, so a crashed instance never blocks the next start.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::platform {

// $XDG_RUNTIME_DIR/korvane/<name>.lock; without that variable
// <temp folder>/korvane-<uid>/<name>.lock.
std::filesystem::path singleInstanceLockPath(std::string_view name);

class SingleInstanceLock {
public:
    enum class Outcome { Acquired, AlreadyRunning, Failed };

    // Takes the lock for `name` (the program's name) without waiting. The lock
    // is held while the returned object lives. On Failed, `error` says why
    // (the folder or file cannot be made or opened).
    static Outcome acquire(std::string_view name, std::optional<SingleInstanceLock>& lock,
                           std::string* error = nullptr);

    SingleInstanceLock(SingleInstanceLock&& other) noexcept;
    SingleInstanceLock& operator=(SingleInstanceLock&& other) noexcept;
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;
    ~SingleInstanceLock();

private:
    explicit SingleInstanceLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace korvane::platform
