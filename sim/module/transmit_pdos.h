#pragma once
// The module's four transmit PDOs in NMT operational. Their parameters are
// objects 0x1800 to 0x1803: sub 1 the COB-ID (bit 31 set: not valid, bit 30
// set: no remote request), sub 2 the transmission type, sub 3 the inhibit
// time in 100 us. A valid PDO of type 254 or 255 goes out every transmit
// period of the module (at least its inhibit time apart); any valid PDO
// answers a remote request for its identifier. The module has no SYNC
// producer, so the synchronous types only answer requests.
//
// The mapping is fixed: PDOs 1 to 3 carry axes 1 to 3 in the layout of the
// axis reply (mode and status flags, torque in 1/127 of the torque scale,
// velocity, position), PDO 4 the module's error word and digital outputs.
// The axis's drive tells the status flags of bits 3 and 4.

#include "sim/module/frame.h"
#include "sim/module/object_dictionary.h"
#include "platform/user/clock.h"

#include <array>
#include <functional>
#include <optional>

namespace korvane::sim::vok {

using platform::Nanoseconds;

class TransmitPdos {
public:
    static constexpr int kCount = 4;

    // `period` 0: only on request.
    TransmitPdos(Nanoseconds period, int axes);

    // Entering operational: each PDO's first period starts now.
    void start(Nanoseconds now);
    // Leaving operational.
    void stop();
    // Hands every PDO due up to `now` to `send`, with its due time.
    void collect(const ObjectDictionary& od, Nanoseconds now,
                 const std::function<void(const Frame&, Nanoseconds due)>& send);
    std::optional<Nanoseconds> nextEvent() const;
    // The PDO a remote request for `id` asks for, if a valid one has that identifier.
    std::optional<Frame> answerRequest(const ObjectDictionary& od, uint32_t id) const;
    // Bits 3 and 4 of an axis's reply byte 0, as its drive reports them.
    void setStatusFlags(int axis, uint8_t flags) { flags_.at(size_t(axis)) = flags; }

private:
    std::optional<Frame> frameOf(const ObjectDictionary& od, int pdo) const;
    Nanoseconds spacing(const ObjectDictionary& od, int pdo) const;

    Nanoseconds period_;
    int axes_;
    std::array<std::optional<Nanoseconds>, kCount> due_{};
    std::array<uint8_t, 3> flags_{};
};

} // namespace korvane::sim::vok
