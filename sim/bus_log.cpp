/*
 * Formats bus frames as text lines and appends them to a file up to a byte limit. write() builds
 * the line first and takes the lock only for the file and its counters, so frames may come from
 * several threads. If the file can't be opened, error() holds the reason and later writes do
 * nothing.
 */
#include "sim/bus_log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace korvane::sim {

std::string candumpLine(const CanFrame& frame, platform::Nanoseconds time, const char* interface)
{
    // A negative time counts as zero. 12000480000 ns give 12000480 microseconds, printed as
    // 12.000480.
    const auto micros = static_cast<unsigned long long>(std::max<std::int64_t>(time.count(), 0) / 1000);
    char text[80];
    int length = std::snprintf(text, sizeof text, "(%llu.%06llu) %s ", micros / 1000000, micros % 1000000, interface);
    length += frame.extended ? std::snprintf(text + length, sizeof text - length, "%08X#", frame.id & 0x1FFFFFFFu)
                             : std::snprintf(text + length, sizeof text - length, "%03X#", frame.id & 0x7FFu);
    std::string line(text, static_cast<std::size_t>(length));
    if (frame.remote)
        return line + "R";
    static constexpr char hex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < frame.dataBytes(); ++i) {
        line += hex[frame.data[i] >> 4];
        line += hex[frame.data[i] & 0x0F];
    }
    return line;
}

BusLog::BusLog(const std::filesystem::path& file, std::uint64_t maxBytes)
    : path_(file)
    , maxBytes_(maxBytes)
{
    file_ = std::fopen(file.c_str(), "w");
    if (!file_) {
        error_ = std::strerror(errno);
        return;
    }
    // setvbuf() has to come before the first output to the stream.
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
}

BusLog::~BusLog()
{
    if (file_)
        std::fclose(file_);
}

void BusLog::write(const CanFrame& frame, platform::Nanoseconds time)
{
    const std::string line = candumpLine(frame, time) + "\n";
    std::lock_guard lock(mutex_);
    if (!file_ || full_)
        return;
    // Checked before writing so that no line is cut and the file stays within the limit. Once
    // full_ is set, a shorter line that would still fit is dropped too.
    if (written_ + line.size() > maxBytes_) {
        full_ = true;
        std::fprintf(stderr, "korvane: bus log %s reached its limit of %llu bytes; later frames are not logged\n",
                     path_.c_str(), static_cast<unsigned long long>(maxBytes_));
        return;
    }
    std::fwrite(line.data(), 1, line.size(), file_);
    written_ += line.size();
}

void BusLog::flush()
{
    std::lock_guard lock(mutex_);
    if (file_)
        std::fflush(file_);
}

} // namespace korvane::sim
