#pragma once
// What the program owes a module for an axis a window let go of without
// seeing it through (a held bus, a silent module, the user's Ignore): the
// disable of an axis that may still be enabled, and the writes that put a
// load-level protection back. Kept per node and axis together with the bit
// rate and port it is owed at, paid as soon as the module answers there, and
// let go of only on the module's own answer: a write it confirmed, its
// outputs showing the axis off.

#include "comm/can_messages.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace korvane::comm {

// A command that switches an axis off, as its window last sent it.
using AxisCommand = std::array<std::uint8_t, 8>;
// The writes that put a protection back: object key, value.
using ProtectionWrites = std::vector<std::pair<std::int32_t, double>>;

// Owed at the connection the adapter was last opened for (not a search's).
void oweDisable(int axis, const AxisCommand& disabling);
void oweProtection(int axis, ProtectionWrites writes);
// A window switches the axis on at the adapter's connection on purpose:
// what it drives there is its own from now on.
void takeOverDisable(int axis);

// What is owed at the adapter's connection.
bool disableOwed(int axis);
bool protectionOwed(int axis);

// Makes the writes owed for `axis` at the adapter's connection; true when
// nothing is owed there any more.
bool payOwedProtection(int axis);
// Once the module answered at the adapter's connection: for each axis owed
// there, the module's outputs are read; an axis they show on is sent its
// disable, one they show off is paid. Then the protection writes.
void payOwedToTheConnectedModule();

// The program ends: every protection still owed, at any connection, is
// listed in the SDO error list as a write not made, with the node it is owed
// at (ProtectionOwedAtEnd), so that no module keeps one off unnamed.
inline constexpr std::int32_t ProtectionOwedAtEnd = 0x1006;
void listOwedProtection();

// What a run owed, forgotten with its adapter.
void forgetOwed();

} // namespace korvane::comm
