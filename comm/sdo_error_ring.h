#pragma once
// The ring of the most recent failures of SDO transfers, adapter opening and
// bit-rate detection: a fixed number of slots, the newest replacing the oldest
// when full. The settings name its capacity; the list has one slot more.

#include "shell/core/sdo_error_kinds.h"

#include <QVector>

#include <cstdint>

namespace korvane::comm {

struct SdoErrorEntry {
    std::int32_t Kind = 0;   // a shell::SdoErrorKind
    std::int32_t ObjectKey = 0;
    std::int32_t Code = 0;
    std::int32_t Value = 0;
    std::int16_t Flag = 0;
    std::int32_t ErrNumber = 0;
    double Date = 0.0;   // days since 1899-12-30
    double Time = 0.0;   // fraction of a day
};

struct SdoErrorRing {
    QVector<SdoErrorEntry> SdoErrorList;   // slots 0 to SDOErrorListSize
    std::int32_t SdoErrorWriteIndex = 0;
    std::int32_t SdoErrorCount = 0;
    bool SdoErrorListChanged = false;
    std::int32_t LastSdoErrorKind = 0;

    // capacity empty slots, nothing recorded.
    void create(std::int32_t capacity);
    // From oldCapacity to newCapacity slots, keeping the newest entries that
    // fit, oldest first from slot 0.
    void resize(std::int32_t oldCapacity, std::int32_t newCapacity);
    // Stores entry at the write position of a ring of capacity slots and moves
    // on; returns the slot written, -1 for a ring without slots.
    std::int32_t add(const SdoErrorEntry& entry, std::int32_t capacity);
    // The recorded entries, oldest first.
    QVector<SdoErrorEntry> oldestFirst(std::int32_t capacity) const;
};

} // namespace korvane::comm
