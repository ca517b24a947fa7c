/*
 * Keeps a ring through a write position, an entry count and the start of the unshown run; listings
 * return positions, which a later push may fill with another entry.
 */
#include "comm/error_history.h"

namespace korvane::comm {

void ErrorHistory::clear()
{
    writeIndex_ = 0;
    firstIndex_ = 0;
    count_ = 0;
}

void ErrorHistory::push(const ErrorHistoryEntry& entry)
{
    entries_[static_cast<std::size_t>(writeIndex_)] = entry;
    writeIndex_ = (writeIndex_ + 1) % Size;
    // Equal indices mean nothing is unshown, so the start must move on: 128 pushes after clear()
    // bring writeIndex_ to 0 and firstIndex_ to 1.
    if (firstIndex_ == writeIndex_)
        firstIndex_ = (firstIndex_ + 1) % Size;
    if (count_ < Size)
        ++count_;
}

std::vector<int> ErrorHistory::newestFirst() const
{
    std::vector<int> positions;
    int p = writeIndex_;
    for (int n = 0; n < count_; ++n) {
        p = (p + Size - 1) % Size;
        positions.push_back(p);
    }
    return positions;
}

std::vector<int> ErrorHistory::unshown() const
{
    std::vector<int> positions;
    for (int p = firstIndex_; p != writeIndex_; p = (p + 1) % Size)
        positions.push_back(p);
    return positions;
}

ErrorHistories& errorHistories()
{
    static ErrorHistories instance;
    return instance;
}

} // namespace korvane::comm
