/*
 * Moves the bytes of one transfer to or from a file through a POSIX descriptor. An object either
 * reads or receives, as receiving_ records, and both open functions first discard what was there.
 * Received bytes go to a temporary file that commit cuts to the count in written_, syncs and
 * renames, while discard and the destructor remove it.
 */
#include "canlib/transfer_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::canlib {

TransferFile::~TransferFile()
{
    discard();
}

bool TransferFile::openForReading(const std::filesystem::path& path)
{
    discard();
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return false;
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        discard();
        return false;
    }
    length_ = info.st_size;
    return true;
}

bool TransferFile::createForWriting(const std::filesystem::path& target)
{
    discard();
    // The temporary name lies in the target's folder, so the rename in commit stays on one file
    // system and replaces the target in one step.
    std::string pattern = target.string() + ".partXXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0)
        return false;
    // mkostemp makes the file private; a received file gets the usual rights.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
    receiving_ = true;
    target_ = target;
    temporary_ = pattern;
    written_ = 0;
    return true;
}

bool TransferFile::setLength(std::uint64_t length)
{
    if (fd_ < 0 || !receiving_)
        return false;
    // posix_fallocate refuses a length of 0, so that case is counted as success: there is nothing
    // to reserve.
    return ::posix_fallocate(fd_, 0, static_cast<off_t>(length)) == 0 || length == 0;
}

bool TransferFile::read(std::uint8_t* data, std::size_t count)
{
    while (count > 0) {
        const ssize_t got = ::read(fd_, data, count);
        if (got < 0 && errno == EINTR)
            continue;
        // A result of 0 is the end of the file before all bytes asked for were read, which is a
        // failure here.
        if (got <= 0)
            return false;
        data += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

bool TransferFile::write(const std::uint8_t* data, std::size_t count)
{
    while (count > 0) {
        const ssize_t put = ::write(fd_, data, count);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        count -= static_cast<std::size_t>(put);
        written_ += static_cast<std::uint64_t>(put);
    }
    return true;
}

bool TransferFile::commit()
{
    if (fd_ < 0 || !receiving_)
        return false;
    // Reserved room that was never filled is cut off, and the data is synced before the name
    // changes.
    const bool ok = ::ftruncate(fd_, static_cast<off_t>(written_)) == 0 && ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    // Cleared at once, so a later discard neither closes the descriptor again nor touches the
    // renamed file.
    fd_ = -1;
    if (ok && closed && std::rename(temporary_.c_str(), target_.c_str()) == 0) {
        receiving_ = false;
        return true;
    }
    ::unlink(temporary_.c_str());
    receiving_ = false;
    return false;
}

void TransferFile::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        if (receiving_)
            ::unlink(temporary_.c_str());
    }
    receiving_ = false;
    length_ = -1;
    written_ = 0;
}

} // namespace korvane::canlib
