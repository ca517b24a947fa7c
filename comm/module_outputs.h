#pragma once
// What the module at the program's connection shows of its axes being off.
// Two modules may send on one reply identifier (a COB-ID given to another
// node's transmit PDO): a process-data reply alone does not tell whose it
// is, the module's own answers at the connection do.

#include <optional>

namespace korvane::comm {

// Whether the device check found a module of a supported kind at the
// workspace node, and the adapter is open at the connection it found it at.
bool ModuleAnswersAtConnection();

// Whether the module's digital outputs (0x2100 sub 4) show axis `axis`
// (0 the first) disabled; none when they cannot be read (a failed read is
// listed in the SDO error list).
std::optional<bool> OutputsShowAxisOff(int axis);

} // namespace korvane::comm
