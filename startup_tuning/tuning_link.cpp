/*
 * Moves a first-axis key to the link's own axis and hands it to the SDO procedures with the link's
 * time-out; a result of 0 counts as done, anything else as failed.
 */
#include "startup_tuning/tuning_link.h"

#include "comm/sdo_procedures.h"
#include "shell/core/object_key.h"

#include <QByteArray>

namespace korvane::startup_tuning {

std::int32_t TuningLink::key(std::int32_t firstAxisKey) const { return shell::axisKey(firstAxisKey, axis_); }

bool TuningLink::read(std::int32_t firstAxisKey, std::int32_t& value) const
{
    return readResult(firstAxisKey, value) == 0;
}

std::int32_t TuningLink::readResult(std::int32_t firstAxisKey, std::int32_t& value) const
{
    return comm::ReadSdoValue(key(firstAxisKey), value, timeout_);
}

bool TuningLink::writeRead(std::int32_t firstAxisKey, std::int32_t& value) const
{
    // Without a successful write there is no read-back, so `value` still holds what the caller
    // asked for.
    if (comm::WriteSdoValue(key(firstAxisKey), value, timeout_) != 0)
        return false;
    comm::ReadSdoValue(key(firstAxisKey), value, timeout_);
    return true;
}

QString TuningLink::readText(std::int32_t firstAxisKey, int length) const
{
    QByteArray buffer(length, ' ');
    if (comm::ReadSdoString(key(firstAxisKey), length, buffer, 5 * timeout_) != 0)
        return {};
    // Only the tail is cut: "AB C  " becomes "AB C", and a text of blanks alone becomes empty.
    qsizetype end = buffer.size();
    while (end > 0 && buffer[end - 1] == ' ')
        --end;
    return QString::fromLatin1(buffer.constData(), end);
}

} // namespace korvane::startup_tuning
