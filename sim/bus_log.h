#pragma once
// The bus log: every frame on the simulated bus as a line of the candump log
// format, so that a user or an outside tool (canplayer, log2asc, a script)
// can see the traffic of a run:
//
//   (12.000480) can0 601#4018100100000000
//   (12.001620) can0 701#R
//   (12.002000) can0 18FF0101#0102
//
// Times are the simulation clock's, in seconds with microseconds; standard
// identifiers have 3 hex digits, extended ones 8. The file is written through
// a buffer, flushed when the log is closed, and stops growing at its limit
// (saying so once on stderr) so that a long run cannot fill the disk.

#include "sim/can_frame.h"
#include "platform/user/clock.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

namespace korvane::sim {

// One frame as a log line, without its line end.
std::string candumpLine(const CanFrame& frame, platform::Nanoseconds time, const char* interface = "can0");

class BusLog {
public:
    // Opens (truncates) the file; check isOpen(), error() says why not.
    BusLog(const std::filesystem::path& file, std::uint64_t maxBytes);
    ~BusLog();
    BusLog(const BusLog&) = delete;
    BusLog& operator=(const BusLog&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    const std::string& error() const { return error_; }
    void write(const CanFrame& frame, platform::Nanoseconds time);
    void flush();

private:
    std::mutex mutex_;
    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    std::uint64_t written_ = 0;
    const std::uint64_t maxBytes_;
    bool full_ = false;
    std::string error_;
};

} // namespace korvane::sim
