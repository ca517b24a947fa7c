#pragma once
// What the main window's start-up and tuning windows hold of an axis while
// they drive it, answered for the parameter transfers: also the COB-ID of
// the receive PDO of an axis one of them has on, and the COB-ID and
// transmission type of its transmit PDO.

#include "comm/held_objects.h"

namespace korvane::program {

class HeldObjectsOfWindows final : public comm::HeldObjects {
public:
    // Nothing while the main window or the windows do not exist.
    std::vector<comm::HeldObject> heldOf(int axis) const override;
};

} // namespace korvane::program
