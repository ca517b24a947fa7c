#pragma once
// Whether an axis of the connected node takes the commands the program sends
// it. A drive acts on the frames of its receive PDO's COB-ID (object 0x1400 +
// axis, sub-index 1), not on the identifier the program sends on: with
// another COB-ID its commands go to whoever listens there, and the axis may
// take another node's.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace korvane::comm {

inline constexpr std::int32_t ReceivePdoCobIdKey = 0x140001;   // + 0x100 * PDO
// The reply route: the transmit PDO an axis's replies leave by (0x1800 + axis).
inline constexpr std::int32_t TransmitPdoCobIdKey = 0x180001;  // + 0x100 * PDO
inline constexpr std::int32_t TransmitPdoTypeKey = 0x180002;   // + 0x100 * PDO
// The receive PDOs that carry the axes' commands, one per axis.
inline constexpr int AxisCommandPdos = 3;
// The receive and transmit PDOs whose COB-ID the program writes (1 to 4 each).
inline constexpr int WrittenPdos = 4;

// None when the module has `axis` (0 the first), its receive PDO has a valid
// 11-bit COB-ID with the identifier of CAN object `commandObject`, and its
// transmit PDO one with the identifier of `replyObject` and a transmission
// type of 254 or 255 (the program sends neither SYNC nor remote requests, so
// no other type replies); else the text that says why the axis is not
// switched on. The axis's set parameters and both PDOs are read from the node
// at each call: a reset, a store restored or another tool may have changed
// them since the device image was filled.
std::optional<QString> CommandRouteRefusal(int axis, std::int16_t commandObject, std::int16_t replyObject);

// The two routes of an axis's process data: its commands come in by a
// receive PDO, its replies leave by a transmit PDO, both of the axis's number.
enum class Route { Commands, Replies };

struct RoutePdo {
    Route route = Route::Commands;
    int pdo = 0;   // 0 the first of the written ones
};

// The PDO whose COB-ID `key` addresses, if any.
std::optional<RoutePdo> RoutePdoOfKey(std::int32_t key);

// What the node answered for the COB-ID of `pdo`, into the device image
// where it holds the upload of the node the adapter talks to.
void KeepPdoCobId(RoutePdo pdo, std::int32_t cobId);
// The same for the transmission type of transmit PDO `pdo`.
void KeepTransmitPdoType(int pdo, std::uint8_t type);

// One line for each axis of another node than `ownNode` whose identifier on
// the route of `pdo` (commands 0x200, 0x300 or 0x400 + node, replies 0x180,
// 0x280 or 0x380 + node) the COB-ID `cobId` of `pdo` is: this node's drive
// would then take the commands meant for that axis, or send replies the
// program takes for that axis's. Empty when there is none.
QStringList OtherNodesIdentifierLines(RoutePdo pdo, std::int32_t cobId, std::int32_t ownNode);

// Whether the user lets such COB-IDs of `route` go to the node: asked
// under "Send COB-ID values" when `lines` names any, else true.
bool MayTakeOtherNodesIdentifiers(Route route, const QStringList& lines);

} // namespace korvane::comm
