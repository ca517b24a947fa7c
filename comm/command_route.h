#pragma once
// Whether an axis of the connected node takes the commands the program sends
// it. A drive acts on the frames of its receive PDO's COB-ID (object 0x1400 +
// axis, sub-index 1), not on the identifier the program sends on: with
// another COB-ID its commands go to whoever listens there, and the axis may
// take another node's.

#include <QString>

#include <cstdint>
#include <optional>

namespace korvane::comm {

inline constexpr std::int32_t ReceivePdoCobIdKey = 0x140001;   // + 0x100 * axis

// None when the receive PDO of `axis` (0 the first) has a valid 11-bit COB-ID
// with the identifier of CAN object `object`; else the text that says why
// the axis is not switched on, naming both. The device image's COB-ID counts
// when the upload of the node the adapter talks to read it; otherwise it is
// read from the node first.
std::optional<QString> CommandRouteRefusal(int axis, std::int16_t object);

} // namespace korvane::comm
