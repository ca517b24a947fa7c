/*
 * Works out which error-list entries the window must add and which rows it must drop. Entries are
 * identified by sequence number, not by place in the ring; rowsFrom turns a number back into a
 * slot. lastNumber_ and rows_ together describe the numbers shown, so the caller must carry out
 * every Update in full.
 */
#include "monitor/sdo_error_grid.h"

#include "comm/sdo_error_list.h"
#include "monitor/sdo_error_rows.h"

#include <algorithm>

namespace korvane::monitor {

namespace {

// Zero for a capacity of 0 or less. Callers then start past the newest number, so rowsFrom never
// reaches its division by the capacity.
std::int32_t heldCount(const SdoErrorListView& list)
{
    return std::clamp(list.ring.SdoErrorCount, 0, std::max(list.capacity, 0));
}

// Rows of the entries numbered first to the newest.
QVector<QStringList> rowsFrom(const SdoErrorListView& list, std::int32_t first)
{
    QVector<QStringList> rows;
    for (std::int32_t number = first; number <= list.sequence; ++number) {
        // The newest entry sits just before the write index.
        const std::int32_t back = list.sequence - number + 1;
        // With capacity 10 and write index 2, an entry 4 back gives -2, which the added capacity
        // turns into slot 8.
        const std::int32_t slot = ((list.ring.SdoErrorWriteIndex - back) % list.capacity + list.capacity) % list.capacity;
        rows.append(SdoErrorRowTexts(list.ring.SdoErrorList.value(slot), number));
    }
    return rows;
}

} // namespace

SdoErrorListView sdoErrorListOf(const comm::SdoErrorRing& ring, const shell::Settings& settings)
{
    return {ring, settings.SDOErrorListSize, comm::SdoErrorSequence()};
}

QVector<QStringList> SdoErrorGrid::fill(const SdoErrorListView& list)
{
    const std::int32_t held = heldCount(list);
    QVector<QStringList> rows = rowsFrom(list, list.sequence - held + 1);
    lastNumber_ = list.sequence;
    rows_ = static_cast<int>(rows.size());
    return rows;
}

SdoErrorGrid::Update SdoErrorGrid::appendNew(const SdoErrorListView& list)
{
    Update update;
    if (list.sequence < lastNumber_) {
        // The list was started afresh behind the window's back: show it anew.
        update.dropOldest = rows_;
        update.append = fill(list);
        return update;
    }
    const std::int32_t firstHeld = list.sequence - heldCount(list) + 1;
    const std::int32_t firstShown = lastNumber_ - rows_ + 1;
    // With rows 2 to 6 shown and entries 4 to 8 held, two rows go and 7 and 8 are appended.
    update.dropOldest = std::clamp(firstHeld - firstShown, 0, rows_);
    update.append = rowsFrom(list, std::max(lastNumber_ + 1, firstHeld));
    rows_ += static_cast<int>(update.append.size()) - update.dropOldest;
    lastNumber_ = list.sequence;
    return update;
}

void SdoErrorGrid::clear()
{
    lastNumber_ = 0;
    rows_ = 0;
}

} // namespace korvane::monitor
