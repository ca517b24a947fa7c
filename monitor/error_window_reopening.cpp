/*
 * Remembers which failures were listed when the window was closed and compares the newest one with
 * them. Time is left out of the comparison, so a repeated failure counts as known.
 */
#include "monitor/error_window_reopening.h"

#include <algorithm>

namespace korvane::monitor {

namespace {

// The same failure: what failed, where, and how; not when.
bool sameFailure(const comm::SdoErrorEntry& a, const comm::SdoErrorEntry& b)
{
    return a.Kind == b.Kind && a.ObjectKey == b.ObjectKey && a.Code == b.Code && a.Value == b.Value
           && a.Flag == b.Flag && a.ErrNumber == b.ErrNumber;
}

bool listed(const QVector<comm::SdoErrorEntry>& failures, const comm::SdoErrorEntry& entry)
{
    return std::any_of(failures.begin(), failures.end(), [&](const comm::SdoErrorEntry& f) { return sameFailure(f, entry); });
}

} // namespace

void ErrorWindowReopening::closed(const SdoErrorListView& list)
{
    seen_.clear();
    // Repeats are stored once, which keeps the later search short.
    for (const comm::SdoErrorEntry& entry : list.ring.oldestFirst(list.capacity))
        if (!listed(seen_, entry))
            seen_.append(entry);
}

bool ErrorWindowReopening::opensForNewest(const SdoErrorListView& list)
{
    const QVector<comm::SdoErrorEntry> held = list.ring.oldestFirst(list.capacity);
    // oldestFirst() puts the newest entry last; an empty list counts as a reason to open.
    if (!held.isEmpty() && listed(seen_, held.last()))
        return false;
    // Forgetting them here makes every later failure open the window until the next closed().
    seen_.clear();
    return true;
}

} // namespace korvane::monitor
