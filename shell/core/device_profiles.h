#pragma once
// The device types the program fully supports, by the profile number in the
// low word of object 0x1000: the two module types of the family.

#include <algorithm>
#include <array>
#include <cstdint>

namespace korvane::shell {

inline constexpr std::array<std::int32_t, 2> SupportedDeviceProfiles{100, 101};

// The profile of a supported device type, 0 for any other.
constexpr std::int32_t DeviceProfileOf(std::int32_t deviceType)
{
    const std::int32_t profile = deviceType & 0xFFFF;
    const bool supported =
        std::find(SupportedDeviceProfiles.begin(), SupportedDeviceProfiles.end(), profile) != SupportedDeviceProfiles.end();
    return supported ? profile : 0;
}

} // namespace korvane::shell
