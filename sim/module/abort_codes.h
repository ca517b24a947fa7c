#pragma once
// The SDO abort codes this module answers with (and the one clients send on a time-out).

#include <cstdint>

namespace korvane::sim::vok::abort {

inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t kClientTimeOut = 0x0000000A;
inline constexpr uint32_t kToggle = 0x05030000;
inline constexpr uint32_t kCommandSpecifier = 0x05040001;
inline constexpr uint32_t kWriteOnly = 0x06010001;
inline constexpr uint32_t kReadOnly = 0x06010002;
inline constexpr uint32_t kNoObject = 0x06020000;
inline constexpr uint32_t kHardware = 0x06060000;
inline constexpr uint32_t kLengthMismatch = 0x06070010;
inline constexpr uint32_t kTooLong = 0x06070012;
inline constexpr uint32_t kNoSubindex = 0x06090011;
inline constexpr uint32_t kValueRange = 0x06090030;
inline constexpr uint32_t kCannotStore = 0x08000020;
inline constexpr uint32_t kDeviceState = 0x08000022;

} // namespace korvane::sim::vok::abort
