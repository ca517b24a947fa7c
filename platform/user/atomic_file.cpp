/*
 * Writes a complete temporary file next to the destination, syncs it and renames it into place.
 * writeFileAtomically runs the steps in a fixed order, and each failure before the rename takes
 * effect removes the temporary file and goes through fail, which builds the message. A
 * process-wide hook behind a mutex can make chosen steps fail.
 */
#include "atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {
namespace {

std::mutex& faultMutex()
{
    static std::mutex m;
    return m;
}

std::function<bool(AtomicWriteStep)>& faultHook()
{
    static std::function<bool(AtomicWriteStep)> hook;
    return hook;
}

// Returns the errno to report for an injected failure, or 0.
int injectedFault(AtomicWriteStep step)
{
    // The hook runs with this mutex held, so it must not call setAtomicWriteFaultForTesting, which
    // takes the same non-recursive lock.
    std::lock_guard lock(faultMutex());
    return faultHook() && faultHook()(step) ? EIO : 0;
}

bool fail(std::string* error, const std::filesystem::path& file, const char* what, int err)
{
    if (error)
        *error = "Cannot write " + file.string() + ": " + what + ": " + std::strerror(err);
    return false;
}

std::filesystem::path resolveLinks(const std::filesystem::path& file)
{
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec))) {
        const auto target = std::filesystem::weakly_canonical(file, ec);
        if (!ec)
            return target;
    }
    return file;
}

} // namespace

bool writeFileAtomically(const std::filesystem::path& requested, std::string_view content, std::string* error)
{
    // rename replaces a link rather than what it points to, so the target's path is needed before
    // the folder is chosen.
    const auto file = resolveLinks(requested);
    const auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");

    struct stat old{};
    const bool replacing = ::stat(file.c_str(), &old) == 0;
    // Without this test the rename could put a regular file in place of a device or a pipe.
    if (replacing && !S_ISREG(old.st_mode))
        return fail(error, file, "not a regular file", EINVAL);

    static std::atomic<unsigned> serial{0};
    std::filesystem::path temporary;
    int fd = -1;
    if (int err = injectedFault(AtomicWriteStep::CreateTemporary))
        return fail(error, file, "creating the temporary file", err);
    // Process id and serial keep concurrent writers apart, as in ".a.ini.812.3.tmp". O_EXCL
    // refuses a name that already exists, and the next attempt takes a new serial; other errors
    // end the loop at once.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        std::string name = ".";
        name += file.filename().string();
        name += '.' + std::to_string(::getpid()) + '.' + std::to_string(serial++) + ".tmp";
        temporary = folder / name;
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return fail(error, file, "creating the temporary file", errno);

    // Callers pass errno as an argument, so it is saved before close and unlink can overwrite it.
    auto abandon = [&](const char* what, int err) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return fail(error, file, what, err);
    };

    // The mode given to open is reduced by the umask, while fchmod sets the old bits exactly.
    if (replacing && ::fchmod(fd, old.st_mode & 07777) != 0)
        return abandon("copying the permissions", errno);

    if (int err = injectedFault(AtomicWriteStep::Write))
        return abandon("writing", err);
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon("writing", errno);
        }
        // write may accept only part of the data: if it takes 4 of 10 bytes, the next round starts
        // at the fifth with 6 left.
        data += n;
        left -= static_cast<std::size_t>(n);
    }

    if (int err = injectedFault(AtomicWriteStep::Sync))
        return abandon("syncing", err);
    // The content must reach the disk before the rename does, or a crash could leave the new name
    // on an incomplete file.
    if (::fsync(fd) != 0)
        return abandon("syncing", errno);
    if (::close(fd) != 0) {
        // The descriptor must not be closed a second time after a failed close, so this path does
        // not use abandon.
        const int err = errno;
        ::unlink(temporary.c_str());
        return fail(error, file, "closing", err);
    }

    int err = injectedFault(AtomicWriteStep::Rename);
    if (!err && ::rename(temporary.c_str(), file.c_str()) != 0)
        err = errno;
    if (err) {
        ::unlink(temporary.c_str());
        return fail(error, file, "replacing the file", err);
    }

    // Make the rename itself durable.
    if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void setAtomicWriteFaultForTesting(std::function<bool(AtomicWriteStep)> fail)
{
    std::lock_guard lock(faultMutex());
    faultHook() = std::move(fail);
}

} // namespace korvane::platform
