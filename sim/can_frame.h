#pragma once
// One CAN frame as it travels on the wire.

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvane::sim {

struct CanFrame {
    std::uint32_t id = 0;          // 11 bits, or 29 bits when `extended`
    bool extended = false;
    bool remote = false;
    std::uint8_t dlc = 0;          // 0..15 as sent; a DLC above 8 still carries 8 bytes
    std::array<std::uint8_t, 8> data{};

    // Data bytes on the wire: none for a remote frame, at most 8.
    std::size_t dataBytes() const { return remote ? 0 : (dlc > 8 ? 8 : dlc); }

    friend bool operator==(const CanFrame&, const CanFrame&) = default;
};

// Order of arbitration: the frame with the lower key wins the bus. A standard
// frame beats an extended one with the same base identifier, a data frame the
// remote frame with the same identifier.
std::uint32_t arbitrationKey(const CanFrame& frame);

// Bits the frame occupies on the bus: start of frame to end of frame with its
// stuff bits, plus the 3-bit interframe space.
unsigned frameBitCount(const CanFrame& frame);

} // namespace korvane::sim
