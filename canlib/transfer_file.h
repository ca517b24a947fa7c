#pragma once
// The file of one segmented transfer, with every read and write checked.
//
// A file being received is written beside its target under a temporary name
// and renamed over the target only when the transfer completes, so a failed or
// aborted transfer leaves the old file as it was.

#include <cstdint>
#include <filesystem>

namespace korvane::canlib {

class TransferFile {
public:
    TransferFile() = default;
    ~TransferFile();
    TransferFile(const TransferFile&) = delete;
    TransferFile& operator=(const TransferFile&) = delete;

    bool openForReading(const std::filesystem::path& path);
    bool createForWriting(const std::filesystem::path& target);

    bool isOpen() const { return fd_ >= 0; }
    // Length of a file opened for reading; negative when unknown.
    std::int64_t length() const { return length_; }

    // Reserves the room for `length` bytes of the file being received.
    bool setLength(std::uint64_t length);
    // The whole `count` bytes or false.
    bool read(std::uint8_t* data, std::size_t count);
    bool write(const std::uint8_t* data, std::size_t count);
    // Bytes written since creation.
    std::uint64_t written() const { return written_; }

    // Ends a received file: cut to what was written and rename it over the
    // target. False when that fails (the temporary file is removed).
    bool commit();
    // Closes the file; a file being received is removed.
    void discard();

private:
    int fd_ = -1;
    bool receiving_ = false;
    std::int64_t length_ = -1;
    std::uint64_t written_ = 0;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
};

} // namespace korvane::canlib
