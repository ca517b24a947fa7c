/*
 * Keeps the newest entries in a ring, overwriting the oldest once it is full. The write index
 * names the next slot to fill, and the count says how many slots behind it are held. Callers pass
 * the capacity each time, and it must be the one the entries were laid out with, since the wrap
 * point depends on it.
 */
#include "comm/sdo_error_ring.h"

#include <algorithm>

namespace korvane::comm {

void SdoErrorRing::create(std::int32_t capacity)
{
    SdoErrorList = QVector<SdoErrorEntry>(std::max(capacity, 0) + 1);
    SdoErrorWriteIndex = 0;
    SdoErrorCount = 0;
}

void SdoErrorRing::resize(std::int32_t oldCapacity, std::int32_t newCapacity)
{
    const QVector<SdoErrorEntry> kept = oldestFirst(oldCapacity);
    const std::int32_t keep = std::min<std::int32_t>(static_cast<std::int32_t>(kept.size()), newCapacity);
    QVector<SdoErrorEntry> resized(newCapacity + 1);
    // Shrinking drops the oldest: of 5 entries, a new capacity of 3 keeps the last 3 and the write
    // index wraps to 0.
    std::copy(kept.end() - keep, kept.end(), resized.begin());
    SdoErrorList = resized;
    SdoErrorCount = keep;
    SdoErrorWriteIndex = keep < newCapacity ? keep : 0;
}

std::int32_t SdoErrorRing::add(const SdoErrorEntry& entry, std::int32_t capacity)
{
    if (capacity < 1) {
        SdoErrorWriteIndex = 0;
        SdoErrorCount = 0;
        return -1;
    }
    if (SdoErrorList.size() < capacity + 1)
        SdoErrorList.resize(capacity + 1);
    if (SdoErrorWriteIndex < 0 || SdoErrorWriteIndex >= capacity)
        SdoErrorWriteIndex = 0;
    const std::int32_t slot = SdoErrorWriteIndex;
    SdoErrorList[slot] = entry;
    SdoErrorWriteIndex = (slot + 1) % capacity;
    SdoErrorCount = std::min(SdoErrorCount + 1, capacity);
    return slot;
}

QVector<SdoErrorEntry> SdoErrorRing::oldestFirst(std::int32_t capacity) const
{
    QVector<SdoErrorEntry> entries;
    if (capacity < 1)
        return entries;
    const std::int32_t count = std::min(SdoErrorCount, capacity);
    // With capacity 4, count 4 and write index 1, the slots come out as 1, 2, 3, 0.
    for (std::int32_t i = 0; i < count; ++i)
        entries.append(SdoErrorList.value((SdoErrorWriteIndex - count + i + 2 * capacity) % capacity));
    return entries;
}

} // namespace korvane::comm
