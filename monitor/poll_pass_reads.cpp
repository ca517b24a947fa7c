/*
 * Puts each of the three reads through the same steps: beforeRead refuses it once ended_ is set
 * and otherwise runs the due cycles, the comm call fetches the answer, and noted checks the result
 * for a time-out.
 */
#include "monitor/poll_pass_reads.h"

#include "comm/comm_host.h"
#include "comm/sdo_procedures.h"
#include "comm/single_object.h"

namespace korvane::monitor {

std::int32_t PollPassReads::noted(std::int32_t result)
{
    // Nothing in the class sets ended_ back, so a new pass needs a new object.
    if (result == comm::SdoTimeout)
        ended_ = true;
    return result;
}

bool PollPassReads::beforeRead()
{
    if (ended_)
        return false;
    if (cycles_)
        cycles_->runDue(comm::host().now());
    return true;
}

std::optional<std::int32_t> PollPassReads::readObject(std::int32_t key, std::int32_t& field)
{
    if (!beforeRead())
        return std::nullopt;
    // Has to be declared before the read, so that it lives until the read has returned.
    const DueCycles::Waiting waiting(cycles_);
    return noted(comm::ReadObject(key, field));
}

std::optional<std::int32_t> PollPassReads::readValue(std::int32_t key, std::int32_t& value, double timeout)
{
    if (!beforeRead())
        return std::nullopt;
    const DueCycles::Waiting waiting(cycles_);
    return noted(comm::ReadSdoValue(key, value, timeout));
}

std::optional<std::int32_t> PollPassReads::readText(std::int32_t key, std::int32_t length, QByteArray& text,
                                                    double timeout)
{
    if (!beforeRead())
        return std::nullopt;
    const DueCycles::Waiting waiting(cycles_);
    return noted(comm::ReadSdoString(key, length, text, timeout));
}

} // namespace korvane::monitor
