#pragma once
// Clearing an axis's errors in the device: 0 into its error word (object
// 0x2110 + 0x10 * axis, sub-index 1), written whatever the program last read.
// The error list changes once the poll has read the cleared word.

#include <cstdint>

namespace korvane::axes {

// The SDO result; a failure is listed in the SDO error list.
std::int32_t ClearAxisErrors(int axis);

} // namespace korvane::axes
