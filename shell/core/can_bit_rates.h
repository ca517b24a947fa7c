#pragma once
// The CAN bit rates the program offers, in kBaud, fastest first: the rows of
// the adapter's bit-timing table and the communication setup's list.

#include <algorithm>
#include <array>
#include <cstdint>

namespace korvane::shell {

inline constexpr std::array<std::int16_t, 8> OfferedBaudrates{1000, 800, 500, 250, 125, 50, 20, 10};

constexpr bool isOfferedBaudrate(int kBaud)
{
    return std::find(OfferedBaudrates.begin(), OfferedBaudrates.end(), kBaud) != OfferedBaudrates.end();
}

} // namespace korvane::shell
