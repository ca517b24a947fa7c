#pragma once
// The rows of the error window, kept in step with the SDO error list: after
// every fill or append the rows are exactly the entries the list holds,
// oldest first, each numbered with the sequence number AddSdoError gave it.
// So however many entries arrived since the last update, the numbers stay
// right and the rows never outnumber the list.

#include "comm/sdo_error_ring.h"
#include "shell/core/shared_state.h"

#include <QStringList>
#include <QVector>

#include <cstdint>

namespace korvane::monitor {

// The list as the grid reads it.
struct SdoErrorListView {
    const comm::SdoErrorRing& ring;
    std::int32_t capacity;   // SDOErrorListSize
    std::int32_t sequence;   // number of the newest entry
};

// The device communication's list `ring` as it stands, at the capacity the
// settings give.
SdoErrorListView sdoErrorListOf(const comm::SdoErrorRing& ring, const shell::Settings& settings);

class SdoErrorGrid {
public:
    // What the grid has to do to catch up: drop rows from the top, then
    // append these rows (texts of the nine columns).
    struct Update {
        int dropOldest = 0;
        QVector<QStringList> append;
    };

    // Every entry the list holds (the window's load): all rows are replaced.
    QVector<QStringList> fill(const SdoErrorListView& list);
    // The entries recorded since the last fill or append, and the rows of
    // entries the list no longer holds.
    Update appendNew(const SdoErrorListView& list);
    // No rows; the next entry is numbered 1.
    void clear();

    // The number of the last row added; kept while the window is closed.
    std::int32_t ErrorRowNumber() const { return lastNumber_; }
    int rowCount() const { return rows_; }

private:
    std::int32_t lastNumber_ = 0;
    int rows_ = 0;
};

} // namespace korvane::monitor
