/*
 * Records failures in the ring held in comm's state, stamps them with day and time, and tells the
 * host when the list needs attention. The service object given to the shell forwards to the same
 * ring, so both routes share one sequence counter. That counter advances with each stored entry
 * and restarts when the ring is created or cleared, which keeps it in step with the ring's count.
 */
#include "comm/sdo_error_list.h"

#include "comm/comm_host.h"
#include "comm/comm_state.h"
#include "shell/core/day_values.h"
#include "shell/core/neighbour_services.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace korvane::comm {

namespace {

class SdoErrorList final : public shell::SdoErrorServices {
public:
    void AddSdoError(std::int32_t objectKey, std::int32_t code, std::int32_t kind, std::int16_t flag,
                     std::int32_t value, std::int32_t errNumber) override
    {
        comm::AddSdoError(objectKey, code, kind, flag, value, errNumber);
    }
    void createList(std::int32_t capacity) override { CreateSdoErrorList(capacity); }
    void resizeList(std::int32_t oldCapacity, std::int32_t newCapacity) override
    {
        // Numbering runs on across a resize. AddSdoError takes its capacity from the settings,
        // which this call leaves alone.
        commState().SdoErrors.resize(oldCapacity, newCapacity);
    }
};

std::int32_t sequence = 0;

} // namespace

std::int32_t AddSdoError(std::int32_t key, std::int32_t code, std::int32_t kind, std::int16_t flag,
                         std::int32_t value, std::int32_t errNumber)
{
    shell::SharedState& s = commState().shared();
    SdoErrorRing& ring = commState().SdoErrors;
    if (code == 0 && flag == 0)
        return code;
    // Returning before LastSdoErrorKind is set keeps further bit-rate failures suppressed until
    // one of another kind is recorded.
    if (kind == shell::SdoErrorBaudrate && ring.LastSdoErrorKind == shell::SdoErrorInstall)
        return code;

    // One clock reading serves both day and time, so they agree at midnight; the time is a
    // fraction of a day, noon being 0.5.
    const QDateTime stamp = QDateTime::currentDateTime();
    const SdoErrorEntry entry{kind,
                                     key,
                                     code,
                                     value,
                                     flag,
                                     flag ? errNumber : 0,
                                     shell::DayValue(stamp.date()),
                                     stamp.time().msecsSinceStartOfDay() / 86400000.0};
    const std::int32_t slot = ring.add(entry, s.Settings.SDOErrorListSize);
    ring.LastSdoErrorKind = kind;
    // A list size below 1 gives slot -1: the entry takes no number, yet the marker below is still
    // raised.
    if (slot >= 0)
        ++sequence;

    if (!ring.SdoErrorListChanged) {
        host().errorListFlagged();
        ring.SdoErrorListChanged = true;
    }
    if ((s.Settings.OptionMasks.OptionFlags & shell::OptionDirectErrorMessage) && slot >= 0)
        host().showError(ring.SdoErrorList[slot]);
    return code;
}

void CreateSdoErrorList(std::int32_t size)
{
    commState().shared().Settings.SDOErrorListSize = size;
    commState().SdoErrors.create(size);
    sequence = 0;
}

std::int32_t SdoErrorSequence() { return sequence; }

void ClearSdoErrorList()
{
    SdoErrorRing& ring = commState().SdoErrors;
    ring.SdoErrorCount = 0;
    ring.SdoErrorWriteIndex = 0;
    sequence = 0;
}

void SdoErrorListSeen()
{
    SdoErrorRing& ring = commState().SdoErrors;
    if (!ring.SdoErrorListChanged)
        return;
    host().errorListSeen();
    ring.SdoErrorListChanged = false;
}

void installSdoErrorList()
{
    // Static, so the pointer handed over outlives this call.
    static SdoErrorList list;
    shell::installSdoErrorServices(&list);
}

} // namespace korvane::comm
