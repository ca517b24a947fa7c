#pragma once
// Moving an array of 32-bit values over one CAN object, one element per frame
// (16-bit index at byte 0, value at byte 4, little-endian).

#include "canlib/Tavlink32.h"
#include "canlib/can_access.h"

#include <cstdint>

namespace korvane::canlib {

// Takes one element frame into array[index]: 1 when a frame came, else 0.
std::int16_t readArrayElement(CanAccess& can, std::int16_t object, std::int32_t* array, std::uint16_t sizeBytes);

// Sends the elements that changed since the shadow (or all of them) from
// ctl->curOffset on; a refused frame ends the call and is retried first next time.
std::int16_t copyArray(CanAccess& can, std::int16_t object, const std::int32_t* source, std::int32_t* shadow,
                       tCANcopyCtl* ctl);

} // namespace korvane::canlib
