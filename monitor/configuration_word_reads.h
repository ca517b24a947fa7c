#pragma once
// The digital I/O configuration words (0x2007 to 0x2009, from sub 1) as the
// poll has read them since the node was connected. The I/O windows write a
// word only while its last read since connecting succeeded: a word built on
// a value the device never reported (the workspace file's, the previous
// connection's, or the last good one before a failed read) would overwrite
// the module's configuration, the bits no window shows included.

#include <cstdint>
#include <map>

namespace korvane::monitor {

class ConfigurationWordReads {
public:
    enum class State { NotRead, Read, ReadFailed };

    State state(std::int32_t key) const;
    bool known(std::int32_t key) const { return state(key) == State::Read; }
    void record(std::int32_t key, bool succeeded) { lastReadSucceeded_[key] = succeeded; }
    // The node was connected again or lost: no word is known until read again.
    void forget() { lastReadSucceeded_.clear(); }

private:
    std::map<std::int32_t, bool> lastReadSucceeded_;
};

// Shared by every poll, the connection and the I/O windows.
ConfigurationWordReads& configurationWordReads();

} // namespace korvane::monitor
