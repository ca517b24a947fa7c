#pragma once
// Object keys: how the program names an object of the device. A key is
// (channel - 1) * 2^24 + index * 256 + subindex; axis a of the axis objects
// adds a * 0x1000.

#include <cstdint>

namespace korvane::shell {

inline constexpr std::int32_t ChannelKeyStep = 1 << 24;
inline constexpr std::int32_t AxisKeyStep = 0x1000;
// Object 0x2010, the set parameters of the first axis.
inline constexpr std::int32_t AxisSetKey = 0x201000;

// The SDO channel (1 and up) a key is transferred on.
constexpr std::int32_t channelOf(std::int32_t key) { return key / ChannelKeyStep + 1; }

// The key of axis `axis` (0 the first) of an axis object given by its first axis's key.
constexpr std::int32_t axisKey(std::int32_t firstAxisKey, int axis) { return firstAxisKey + AxisKeyStep * axis; }

// The axis (0 the first) of an axis object key, counted from the first axis's key.
constexpr int axisOfKey(std::int32_t key, std::int32_t firstAxisKey) { return (key - firstAxisKey) / AxisKeyStep; }

} // namespace korvane::shell
