// The exports of libBitwerk. Every function is stateless; the library needs no
// set-up when it is loaded.

#include "bitops/bitwerk.h"

#include "bitops/bit_field.h"

#include <cstring>

using korvane::bitops::shiftLeft;
using korvane::bitops::shiftRight;

namespace {

std::uint32_t arithmeticShiftRight(std::int32_t value, std::int32_t count)
{
    // >> on a negative signed value copies the sign bit (defined since C++20).
    return static_cast<std::uint32_t>(value >> (static_cast<std::uint32_t>(count) & 31u));
}

std::uint32_t shiftBy(std::uint32_t value, std::int32_t count)
{
    // Negating in unsigned arithmetic stays defined even for the lowest int32_t, which has no
    // positive counterpart. The result is then masked to five bits: -4 shifts right by 4, while
    // -32 becomes 0 and returns the value unchanged.
    return count >= 0 ? shiftLeft(value, count) : shiftRight(value, static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(count)));
}

std::int32_t shiftSignedBy(std::int32_t value, std::int32_t count)
{
    if (count >= 0)
        return static_cast<std::int32_t>(shiftLeft(static_cast<std::uint32_t>(value), count));
    // Keeps the sign on the way right: -8 with count -1 gives -4, where shiftBy would give
    // 0x7FFFFFFC from the same bits.
    return static_cast<std::int32_t>(arithmeticShiftRight(value, static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(count))));
}

} // namespace

extern "C" {

uintptr_t cmemcpy(uintptr_t destination, uintptr_t source, int32_t length)
{
    if (length <= 0)
        return destination;
    auto* to = reinterpret_cast<unsigned char*>(destination);
    const auto* from = reinterpret_cast<const unsigned char*>(source);
    // Word by word, each word read before it is written: an overlapping copy
    // forward repeats the pattern, as the header promises (no memmove).
    for (int32_t i = 0; i < length / 4; ++i, to += 4, from += 4) {
        // Going through a local word lets both addresses be unaligned. With destination = source +
        // 4 and length 12, the first source word ends up in all three words written.
        std::uint32_t word;
        std::memcpy(&word, from, 4);
        std::memcpy(to, &word, 4);
    }
    // Both pointers already stand past the whole words, so length 7 copies one word and then these
    // 3 bytes.
    for (int32_t i = 0; i < length % 4; ++i)
        *to++ = *from++;
    return destination;
}

uintptr_t ptraslong(const void* variable)
{
    return reinterpret_cast<uintptr_t>(variable);
}

uint32_t dwGetBit(uint32_t value, int32_t bit)
{
    // A set bit comes back in its place, not as 1: bit 4 of 0xFF gives 16, so callers must compare
    // with zero.
    return value & shiftLeft(1u, bit);
}

uint32_t dwSetBit(uint32_t* variable, int32_t bit, int32_t flag)
{
    const std::uint32_t mask = shiftLeft(1u, bit);
    *variable = flag ? (*variable | mask) : (*variable & ~mask);
    return *variable;
}

uint32_t dwShift(uint32_t value, int32_t count)
{
    return shiftBy(value, count);
}

int32_t lgShift(int32_t value, int32_t count)
{
    return shiftSignedBy(value, count);
}

uint32_t dwFillHiLo(uint32_t high, uint32_t low)
{
    return ((high & 0xFFFFu) << 16) | (low & 0xFFFFu);
}

uint32_t dwGetHi(uint32_t value)
{
    return value >> 16;
}

uint16_t dwGetLo(uint32_t value)
{
    return static_cast<uint16_t>(value);
}

uint32_t dwSetHi(uint32_t* variable, uint32_t high)
{
    *variable |= (high & 0xFFFFu) << 16;
    return *variable;
}

uint32_t dwSetLo(uint32_t* variable, uint32_t low)
{
    *variable |= low & 0xFFFFu;
    return *variable;
}

uint16_t wGetBit(uint16_t value, int32_t bit)
{
    return static_cast<uint16_t>(value & shiftLeft(1u, bit));
}

uint16_t wSetBit(uint16_t* variable, int32_t bit, int32_t flag)
{
    // For bits 16 to 31 the cut to 16 bits leaves a zero mask, so the variable stays as it was
    // whatever the flag.
    const auto mask = static_cast<uint16_t>(shiftLeft(1u, bit));
    *variable = static_cast<uint16_t>(flag ? (*variable | mask) : (*variable & ~mask));
    return *variable;
}

uint32_t wShift(uint16_t value, int32_t count)
{
    return shiftBy(value, count);
}

int32_t shShift(int16_t value, int32_t count)
{
    return shiftSignedBy(value, count);
}

uint16_t wFillHiLo(uint32_t high, uint32_t low)
{
    return static_cast<uint16_t>(((high & 0xFFu) << 8) | (low & 0xFFu));
}

uint16_t wGetHi(uint32_t value)
{
    // Takes bits 8 to 23, so a value wider than 16 bits gives more than a byte: 0x123456 yields
    // 0x1234.
    return static_cast<uint16_t>(value >> 8);
}

uint8_t wGetLo(uint32_t value)
{
    return static_cast<uint8_t>(value);
}

uint16_t wSetHi(uint16_t* variable, uint32_t high)
{
    *variable = static_cast<uint16_t>(*variable | ((high & 0xFFu) << 8));
    return *variable;
}

uint16_t wSetLo(uint16_t* variable, uint32_t low)
{
    *variable = static_cast<uint16_t>(*variable | (low & 0xFFu));
    return *variable;
}

int32_t GetValueFromMem(const uint32_t* words, uint32_t position, int32_t count, int32_t isSigned)
{
    // Position 60 with count 8 gives word 1 and shift 28; the end at 36 crosses 32, so four bits
    // come from each of words 1 and 2. The caller must make sure that both exist.
    const uint32_t word = position / 32u;
    const uint32_t shift = position % 32u;
    // The second word is read only when the field reaches into it.
    const bool crosses = static_cast<int64_t>(shift) + count > 32;
    return korvane::bitops::joinBitField(words[word], crosses ? words[word + 1] : 0u, shift, count, isSigned != 0);
}

} // extern "C"
