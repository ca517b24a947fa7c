#pragma once
// The two error histories the communication window shows: history 0 the
// device's pre-defined error field as last read, history 1 the emergency
// messages received from the connected node. Each is a ring of Size entries;
// a full ring drops its oldest entry for the next one.
//
// History 1 also remembers which entries the window has listed: the ones
// received since are its unshown positions. At most Size - 1 are unshown: the
// push that would make Size of them drops the oldest from the unshown ones.

#include <array>
#include <cstdint>
#include <vector>

namespace korvane::comm {

struct ErrorHistoryEntry {
    std::int32_t ErrorCode = 0;   // holds a 16-bit code
    std::uint8_t ErrorRegister = 0;
    std::array<std::uint8_t, 6> Data{};
};

class ErrorHistory {
public:
    static constexpr int Size = 128;

    // Empty; the changed flag stays.
    void clear();
    // Stores the entry as the newest; in a full ring it takes the oldest's position.
    void push(const ErrorHistoryEntry& entry);

    int count() const { return count_; }
    // The position the next entry takes.
    int writeIndex() const { return writeIndex_; }
    // The oldest unshown position (writeIndex() when every entry is shown).
    int firstIndex() const { return firstIndex_; }
    // The position of the newest entry; meaningful only while count() > 0.
    int newest() const { return (writeIndex_ + Size - 1) % Size; }
    const ErrorHistoryEntry& at(int position) const { return entries_[static_cast<std::size_t>(position)]; }

    // Every position held, newest first.
    std::vector<int> newestFirst() const;
    // The unshown positions, oldest first.
    std::vector<int> unshown() const;
    void markShown() { firstIndex_ = writeIndex_; }

    // Set by whoever fills the history, cleared by the window that shows it.
    bool changed() const { return changed_; }
    void setChanged(bool changed) { changed_ = changed; }

private:
    std::array<ErrorHistoryEntry, Size> entries_{};
    int writeIndex_ = 0;
    int firstIndex_ = 0;
    int count_ = 0;
    bool changed_ = false;
};

inline constexpr int FieldHistory = 0;
inline constexpr int EmergencyHistory = 1;
using ErrorHistories = std::array<ErrorHistory, 2>;

// The program's two histories, by FieldHistory and EmergencyHistory.
// Used by comm itself; the composition root hands them to the subsystems.
ErrorHistories& errorHistories();

} // namespace korvane::comm
