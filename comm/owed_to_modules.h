#pragma once
// What the program owes a module for an axis a window let go of without
// seeing it through (a held bus, a silent module, the user's Ignore): the
// disable of an axis that may still be enabled, and the writes that put a
// load-level protection back. Kept per node and axis together with the bit
// rate and port it is owed at, paid as soon as the module answers there, and
// let go of only on the module's own answer: a write it confirmed, a scale
// it shows on, an object it does not have, its outputs showing the axis off.

#include "comm/can_messages.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace korvane::comm {

// A command that switches an axis off, as its window last sent it.
using AxisCommand = std::array<std::uint8_t, 8>;
// The writes that put a protection back: object key, value. What goes back
// is the size of the scale the module holds, which may be another module's
// than the one that was left off.
using ProtectionWrites = std::vector<std::pair<std::int32_t, double>>;

// Owed at the connection the adapter was last opened for (not a search's).
void oweDisable(int axis, const AxisCommand& disabling);
void oweProtection(int axis, ProtectionWrites writes);
// A window switches the axis on at the adapter's connection on purpose:
// what it drives there is its own from now on.
void takeOverDisable(int axis);

// A window switches the axis's protection off at the adapter's connection:
// it holds it from now on and puts it back itself.
void takeOverProtection(int axis);

// A window's own write-back of a load-level scale it switched off, made as a
// debt's payment makes it (the module at the node may have put it back
// itself, or be another one): true when the module no longer holds it off.
// A scale of an object the module does not have is let go and named.
bool putScaleBack(std::int32_t key);

// What is owed at the adapter's connection.
bool disableOwed(int axis);
bool protectionOwed(int axis);
// Whether anything at all is owed at the adapter's connection.
bool anythingOwed();

// Pays the protection owed for `axis` at the adapter's connection where the
// module still holds it off; true when nothing is owed there any more. A
// scale of an object the module does not have is let go and listed once in
// the SDO error list (ProtectionLetGo, with the node).
bool payOwedProtection(int axis);
inline constexpr std::int32_t ProtectionLetGo = 0x1008;
// Once the device check found a module of a supported kind at the adapter's
// connection: for each axis owed there, the module's outputs are read; an
// axis they show off is paid, one they show on or whose outputs cannot be
// read is sent its disable. Then the protection.
void payOwedToTheConnectedModule();

// The program ends: every protection still owed, at any connection, is
// listed in the SDO error list as a write not made, with the node it is owed
// at (ProtectionOwedAtEnd), so that no module keeps one off unnamed.
inline constexpr std::int32_t ProtectionOwedAtEnd = 0x1006;
void listOwedProtection();

// What a run owed, forgotten with its adapter.
void forgetOwed();

} // namespace korvane::comm
