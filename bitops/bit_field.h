#pragma once
// Bit fields in arrays of little-endian 32-bit words (bit 0 is the lowest bit
// of word 0), as the device packs process data. Header-only, so that the
// program can use the checked form without binding the library.

#include <cstdint>
#include <optional>
#include <span>

namespace korvane::bitops {

// Shifts with the count taken modulo 32, as the processor does.
constexpr std::uint32_t shiftLeft(std::uint32_t value, std::int32_t count)
{
    return value << (static_cast<std::uint32_t>(count) & 31u);
}
constexpr std::uint32_t shiftRight(std::uint32_t value, std::int32_t count)
{
    return value >> (static_cast<std::uint32_t>(count) & 31u);
}

// The field that starts at bit `shift` of `low` and, when it crosses the word
// boundary, goes on in `high`; sign-extended when isSigned. A count of 32 (or
// 0, taken modulo 32) gives the whole 32 bits.
constexpr std::int32_t joinBitField(std::uint32_t low, std::uint32_t high, std::uint32_t shift,
                                    std::int32_t count, bool isSigned)
{
    const std::int64_t end = static_cast<std::int64_t>(shift) + count;
    std::uint32_t value = shiftRight(low, static_cast<std::int32_t>(shift));
    if (end > 32)
        value |= shiftLeft(high, static_cast<std::int32_t>(32 - shift));
    const std::uint32_t top = shiftLeft(1u, static_cast<std::int32_t>(static_cast<std::uint32_t>(count) - 1u));
    const std::uint32_t mask = 2u * top - 1u; // wraps to all ones for a 32-bit field
    const std::uint32_t field = (isSigned && (value & top)) ? (value | ~mask) : (value & mask);
    return static_cast<std::int32_t>(field);
}

// The checked form: nothing when the count is not 1 to 32 or the field does
// not lie wholly inside `words`.
constexpr std::optional<std::int32_t> bitField(std::span<const std::uint32_t> words, std::uint32_t position,
                                               std::int32_t count, bool isSigned)
{
    if (count < 1 || count > 32 || std::uint64_t{position} + static_cast<std::uint64_t>(count) > words.size() * 32u)
        return std::nullopt;
    const std::size_t word = position / 32u;
    const std::uint32_t shift = position % 32u;
    const std::uint32_t high = shift + static_cast<std::uint32_t>(count) > 32u ? words[word + 1] : 0u;
    return joinBitField(words[word], high, shift, count, isSigned);
}

} // namespace korvane::bitops
