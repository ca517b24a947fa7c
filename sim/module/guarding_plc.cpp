/*
 * Turns the module's own guard time into a stream of remote requests for one byte: collect() emits
 * one once the deadline next_ has come and moves it on, nextEvent() gives the caller that
 * deadline, and receive() keeps the state the module answers.
 */
#include "sim/module/guarding_plc.h"

namespace korvane::sim::vok {

std::optional<Nanoseconds> GuardingPlc::interval() const
{
    const Entry* guardTime = module_.dictionary().find(0x100C, 0);
    if (!module_.onBus() || !guardTime || guardTime->number() <= 0)
        return std::nullopt;
    return std::chrono::milliseconds(guardTime->number());
}

std::vector<Frame> GuardingPlc::collect(Nanoseconds now)
{
    std::vector<Frame> requests;
    const auto every = interval();
    if (!every) {
        // Forgetting the deadline makes guarding start again with an immediate request once the
        // module is back on the bus.
        next_.reset();
        return requests;
    }
    if (!next_)
        next_ = now;
    if (*next_ <= now) {
        const Entry* cob = module_.dictionary().find(0x100E, 0);
        requests.push_back(Frame::request(uint32_t(cob->number()) & 0x7FF, 1));
        // One request per period; a PLC that was held up does not catch up.
        next_ = now + *every;
    }
    return requests;
}

std::optional<Nanoseconds> GuardingPlc::nextEvent() const
{
    return interval() ? next_ : std::nullopt;
}

void GuardingPlc::receive(const Frame& frame)
{
    const Entry* cob = module_.dictionary().find(0x100E, 0);
    if (!frame.remote && !frame.extended && frame.length == 1 && cob && frame.id == (uint32_t(cob->number()) & 0x7FF))
        lastState_ = frame.data[0] & 0x7F;
}

} // namespace korvane::sim::vok
