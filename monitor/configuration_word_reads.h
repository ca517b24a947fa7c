#pragma once
// The digital I/O configuration words (0x2007 to 0x2009, from sub 1) as the
// module has reported them since it was connected. The I/O windows write a
// word only while it holds what the module last reported: a word built on a
// value the device never reported (the workspace file's, the previous
// connection's, or the last good one before a failed read) would overwrite
// the module's configuration, the bits no window shows included.

#include <cstdint>
#include <map>
#include <optional>

namespace korvane::monitor {

class ConfigurationWordReads {
public:
    enum class State {
        Known,        // the word holds what the module last reported
        NotRead,      // not read since connecting
        ReadFailed,   // its last read failed
        Replaced,     // it holds a value the module has not reported (a loaded workspace's)
    };

    State state(std::int32_t key, std::int32_t word) const;
    // The poll's read: the value, or nothing when the read failed.
    void recordRead(std::int32_t key, std::optional<std::int32_t> value) { reported_[key] = value; }
    // A write the module confirmed: it holds `value` now.
    void recordWritten(std::int32_t key, std::int32_t value) { reported_[key] = value; }
    // The node was connected again or lost: no word is known until read again.
    void forget() { reported_.clear(); }

private:
    std::map<std::int32_t, std::optional<std::int32_t>> reported_;
};

// Shared by every poll, the connection and the I/O windows.
ConfigurationWordReads& configurationWordReads();

} // namespace korvane::monitor
