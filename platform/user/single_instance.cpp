/*
 * Lets one holder at a time have an exclusive flock on a named lock file. acquire makes the
 * folder, checks its owner, opens the file and tries the lock; on success the descriptor passes to
 * a SingleInstanceLock, whose destructor closes it.
 */
#include "single_instance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {
namespace {

std::filesystem::path lockFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::filesystem::path(runtime) / "korvane";
    std::error_code ec;
    auto temporary = std::filesystem::temp_directory_path(ec);
    if (ec)
        temporary = "/tmp";
    return temporary / ("korvane-" + std::to_string(::getuid()));
}

SingleInstanceLock::Outcome failed(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return SingleInstanceLock::Outcome::Failed;
}

} // namespace

std::filesystem::path singleInstanceLockPath(std::string_view name)
{
    return lockFolder() / (std::string(name) + ".lock");
}

SingleInstanceLock::Outcome SingleInstanceLock::acquire(std::string_view name, std::optional<SingleInstanceLock>& lock,
                                                        std::string* error)
{
    // A lock still held in the argument goes first. flock belongs to the open file, so a second
    // open of the same path would conflict with it and give AlreadyRunning.
    lock.reset();
    const auto path = singleInstanceLockPath(name);
    const auto folder = path.parent_path();

    // The folder is private to the user; one that another user made (in a
    // shared temporary folder) is not trusted.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return failed(error, "Cannot create " + folder.string() + ": " + std::strerror(errno));
    struct stat info{};
    // lstat does not follow links, so a symbolic link in the folder's place fails the directory
    // test wherever it points.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return failed(error, folder.string() + " is not a folder of this user");

    // O_CLOEXEC keeps the descriptor out of programs started from here; an inherited copy would
    // hold the lock after this process ends.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return failed(error, "Cannot open " + path.string() + ": " + std::strerror(errno));
    int result;
    while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        // Saved before close, which may overwrite errno.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return Outcome::AlreadyRunning;
        return failed(error, "Cannot lock " + path.string() + ": " + std::strerror(err));
    }
    lock.emplace(SingleInstanceLock(fd));
    return Outcome::Acquired;
}

SingleInstanceLock::SingleInstanceLock(SingleInstanceLock&& other) noexcept
    : fd_(other.fd_)
{
    // Needed for acquire too: its temporary is destroyed after the emplace and would otherwise
    // close the descriptor and drop the lock.
    other.fd_ = -1;
}

SingleInstanceLock& SingleInstanceLock::operator=(SingleInstanceLock&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

SingleInstanceLock::~SingleInstanceLock()
{
    // Closing drops the lock. The file stays: removing it could let a third
    // process lock a new file while a second still holds the old one.
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace korvane::platform
