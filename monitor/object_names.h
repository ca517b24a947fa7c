#pragma once
// The names the program gives the objects of its devices, by object key: the
// communication profile, the module, the per-axis parameter, motion-control
// and profile objects and the status objects. The error window names the
// object of every failed transfer with it.

#include <cstdint>
#include <optional>

#include <QString>

namespace korvane::monitor {

// The name of the object a key addresses; nothing for a key no rule names
// (keys of SDO channels above 1 included).
std::optional<QString> ObjectName(std::int32_t key);

} // namespace korvane::monitor
