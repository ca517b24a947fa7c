#include "comm/sdo_error_list.h"

#include "comm/comm_host.h"
#include "shell/core/neighbour_services.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace korvane::comm {

namespace {
const QDate DateOrigin(1899, 12, 30);

class SdoErrorList final : public shell::SdoErrorServices {
public:
    void AddSdoError(std::int32_t objectKey, std::int32_t code, std::int32_t kind, std::int16_t flag,
                     std::int32_t value, std::int32_t errNumber) override
    {
        comm::AddSdoError(objectKey, code, kind, flag, value, errNumber);
    }
};
} // namespace

std::int32_t AddSdoError(std::int32_t key, std::int32_t code, std::int32_t kind, std::int16_t flag,
                         std::int32_t value, std::int32_t errNumber)
{
    shell::SharedState& s = shell::shared();
    shell::SdoErrorRing& ring = s.SdoErrors;
    if (code == 0 && flag == 0)
        return code;
    if (kind == shell::SdoErrorBaudrate && ring.LastSdoErrorKind == shell::SdoErrorInstall)
        return code;

    const std::int32_t size = s.Settings.SDOErrorListSize;
    // A ring that is not allocated is skipped; the counters still advance.
    if (ring.SdoErrorWriteIndex >= 0 && ring.SdoErrorWriteIndex < ring.SdoErrorList.size()
        && ring.SdoErrorWriteIndex < size) {
        const QDateTime stamp = QDateTime::currentDateTime();
        shell::SdoErrorEntry& e = ring.SdoErrorList[ring.SdoErrorWriteIndex];
        e.ObjectKey = key;
        e.Code = code;
        e.Kind = kind;
        e.Value = value;
        e.Flag = flag;
        e.ErrNumber = flag ? errNumber : 0;
        e.Date = static_cast<double>(DateOrigin.daysTo(stamp.date()));
        e.Time = stamp.time().msecsSinceStartOfDay() / 86400000.0;
    }
    ring.LastSdoErrorKind = kind;
    ring.SdoErrorCount = std::min(ring.SdoErrorCount + 1, std::max(size, 0));
    ++ring.SdoErrorWriteIndex;
    if (ring.SdoErrorWriteIndex >= size)
        ring.SdoErrorWriteIndex = 0;

    if (!ring.SdoErrorListChanged) {
        host().errorListFlagged();
        ring.SdoErrorListChanged = true;
    }
    if (s.Settings.OptionMasks.OptionFlags & shell::OptionDirectErrorMessage) {
        const std::int32_t newest = ring.SdoErrorWriteIndex == 0 ? size - 1 : ring.SdoErrorWriteIndex - 1;
        if (newest >= 0 && newest < ring.SdoErrorList.size())
            host().showError(ring.SdoErrorList[newest]);
    }
    return code;
}

void CreateSdoErrorList(std::int32_t size)
{
    shell::SharedState& s = shell::shared();
    s.Settings.SDOErrorListSize = size;
    s.SdoErrors.SdoErrorList = QVector<shell::SdoErrorEntry>(size + 1);
    s.SdoErrors.SdoErrorWriteIndex = 0;
    s.SdoErrors.SdoErrorCount = 0;
}

void installSdoErrorList()
{
    static SdoErrorList list;
    shell::installSdoErrorServices(&list);
}

} // namespace korvane::comm
