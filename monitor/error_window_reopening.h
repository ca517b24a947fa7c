#pragma once
// Whether a failure opens the closed error window. A failure that comes
// again and again (a read the poll repeats while nothing answers) would open
// the window over the other windows' controls every time the user closed it.
// So a failure the list held when the user closed the window does not open
// it again; another failure does, and from then on every failure does until
// the user closes it again. The list records them all the same.

#include "comm/sdo_error_ring.h"
#include "monitor/sdo_error_grid.h"

#include <QVector>

namespace korvane::monitor {

class ErrorWindowReopening {
public:
    // The user closed the window on `list`.
    void closed(const SdoErrorListView& list);
    // Whether the newest entry of `list`, just recorded, opens the closed window.
    bool opensForNewest(const SdoErrorListView& list);

private:
    QVector<comm::SdoErrorEntry> seen_;
};

} // namespace korvane::monitor
