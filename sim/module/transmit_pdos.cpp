/*
 * Turns object dictionary values into 8-byte frames, sent on a schedule or returned for a remote
 * request. start() arms a due time per PDO, nextEvent() gives the earliest, collect() sends what
 * is due and moves the times on, and stop() clears them. Both paths build the frame from the
 * dictionary as it stands at that moment, so changed parameters apply without a restart.
 */
#include "sim/module/transmit_pdos.h"

#include <algorithm>
#include <cmath>

namespace korvane::sim::vok {
namespace {

constexpr uint32_t kCobInvalid = 0x80000000u;
constexpr uint32_t kCobNoRequest = 0x40000000u;
constexpr Nanoseconds kInhibitUnit = std::chrono::microseconds(100);

// A missing entry reads as 0: as a type it stops periodic sending, as an inhibit time it adds no
// spacing.
int64_t number(const ObjectDictionary& od, uint16_t index, uint8_t sub)
{
    const Entry* e = od.find(index, sub);
    return e ? e->number() : 0;
}

void putLe(Frame& f, size_t at, int64_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        f.data[at + i] = uint8_t(uint64_t(value) >> (8 * i));
}

uint16_t parameters(int pdo) { return uint16_t(0x1800 + pdo); }

} // namespace

TransmitPdos::TransmitPdos(Nanoseconds period, int axes)
    : period_(period)
    , axes_(axes)
{
}

void TransmitPdos::start(Nanoseconds now)
{
    for (auto& due : due_)
        due = period_.count() > 0 ? std::optional(now + period_) : std::nullopt;
}

void TransmitPdos::stop()
{
    due_.fill(std::nullopt);
}

Nanoseconds TransmitPdos::spacing(const ObjectDictionary& od, int pdo) const
{
    return std::max(period_, kInhibitUnit * number(od, parameters(pdo), 3));
}

// A late call sends at most one frame per PDO, dated with the old due time, then moves to the
// first slot after `now`: due 10 ms, step 10 ms, now 35 ms gives 10 + 10 * (2 + 1) = 40 ms. The
// step cannot be 0, because start() sets due times only for a positive period.
void TransmitPdos::collect(const ObjectDictionary& od, Nanoseconds now,
                           const std::function<void(const Frame&, Nanoseconds)>& send)
{
    for (int pdo = 0; pdo < kCount; ++pdo) {
        auto& due = due_[size_t(pdo)];
        if (!due || *due > now)
            continue;
        // Only the asynchronous types go by themselves; the others wait for a
        // request, but keep their place in case their type is changed.
        if (number(od, parameters(pdo), 2) >= 254)
            if (const auto frame = frameOf(od, pdo))
                send(*frame, *due);
        // A module held up (a test stepping its clock far) does not send the
        // missed ones all at once.
        const Nanoseconds step = spacing(od, pdo);
        *due += step * ((now - *due) / step + 1);
    }
}

// Times of PDOs that collect() will pass over count too, so a wake-up may send nothing.
std::optional<Nanoseconds> TransmitPdos::nextEvent() const
{
    std::optional<Nanoseconds> next;
    for (const auto& due : due_)
        if (due && (!next || *due < *next))
            next = due;
    return next;
}

std::optional<Frame> TransmitPdos::answerRequest(const ObjectDictionary& od, uint32_t id) const
{
    for (int pdo = 0; pdo < kCount; ++pdo) {
        const auto cob = uint32_t(number(od, parameters(pdo), 1));
        if ((cob & 0x7FF) == id && !(cob & kCobNoRequest))
            return frameOf(od, pdo);
    }
    return std::nullopt;
}

std::optional<Frame> TransmitPdos::frameOf(const ObjectDictionary& od, int pdo) const
{
    const auto cob = uint32_t(number(od, parameters(pdo), 1));
    // With two axes, index 2 gives no frame; index 3 does not depend on the axis count.
    if ((cob & kCobInvalid) || (pdo < 3 && pdo >= axes_))
        return std::nullopt;
    Frame f;
    f.id = cob & 0x7FF;
    f.length = 8;
    if (pdo == 3) {
        putLe(f, 0, number(od, 0x2100, 1), 4); // error word
        putLe(f, 4, number(od, 0x2100, 4), 4); // digital outputs
        return f;
    }
    const auto status = uint16_t(0x2110 + 0x10 * pdo);
    const int64_t outputs = number(od, 0x2100, 4);
    // The drive's output lines are active low: enable on bit `axis`, error on bit `axis` + 3.
    const bool enabled = !((outputs >> pdo) & 1);
    const bool error = !((outputs >> (pdo + 3)) & 1) || number(od, status, 1) != 0;
    const int64_t mode = number(od, uint16_t(0x2011 + 0x10 * pdo), 1) & 0x07;
    f.data[0] = uint8_t(mode | (flags_[size_t(pdo)] & 0x18) | (error ? 0x40 : 0) | (enabled ? 0x80 : 0));
    const int64_t torqueScale = number(od, status, 9);
    const double torque = torqueScale != 0 ? double(number(od, status, 5)) * 127.0 / double(torqueScale) : 0.0;
    // Raw torque 50 at scale 100 gives 63.5, sent as 64. Clamping before the cast keeps larger
    // values from wrapping to the other sign.
    f.data[1] = uint8_t(int8_t(std::clamp<int64_t>(std::llround(torque), -127, 127)));
    putLe(f, 2, std::clamp<int64_t>(number(od, status, 4), -32768, 32767), 2);
    putLe(f, 4, number(od, status, 3), 4);
    return f;
}

} // namespace korvane::sim::vok
