/*
 * Takes COB-ID words apart by bit masks and turns millisecond counts into fractions of a day. The
 * masks work on the word viewed as unsigned, so a word with bit 31 set, negative as a parameter,
 * needs no special care. ValidStandardId builds on the classification of GetCobIdFormat.
 */
#include "shell/core/cob_id.h"

namespace korvane::shell {

namespace {
constexpr std::uint32_t identifierMask = 0x1FFFFFFF;
constexpr std::uint32_t extendedBit = 0x20000000;
constexpr std::uint32_t notValidBit = 0x80000000;
constexpr std::uint32_t highIdentifierBits = 0x3FFFF800;   // bits 11..29
constexpr std::uint32_t largestStandardId = 2047;

std::uint32_t word(std::int32_t cobId) { return static_cast<std::uint32_t>(cobId); }
std::int32_t cobIdOf(std::uint32_t value) { return static_cast<std::int32_t>(value); }
} // namespace

std::int32_t GetCobId(std::int32_t cobId) { return cobIdOf(word(cobId) & identifierMask); }

std::uint8_t GetCobIdFormat(std::int32_t cobId)
{
    // Tested before bit 29: an identifier above 2047 gets this code whether or not the extended
    // bit is set.
    if ((word(cobId) & identifierMask) > largestStandardId)
        return CobIdNeeds29Bits;
    if (word(cobId) & extendedBit)
        return CobIdStandardExtended;
    return CobIdStandard;
}

std::int32_t SetCobIdExtended(std::int32_t cobId) { return cobIdOf(word(cobId) | extendedBit); }

std::int32_t NormalizeCobId(std::int32_t cobId)
{
    if ((word(cobId) & identifierMask) > largestStandardId)
        return cobIdOf(word(cobId) | extendedBit);
    // The mask covers bit 29 too, so 0xA0000181 becomes 0x80000181: a standard frame again, with
    // bits 30 and 31 kept.
    return cobIdOf(word(cobId) & ~highIdentifierBits);
}

std::optional<std::int32_t> ValidStandardId(std::int32_t cobId)
{
    if ((word(cobId) & notValidBit) || GetCobIdFormat(cobId) != CobIdStandard)
        return std::nullopt;
    return GetCobId(cobId);
}

double MsToTime(std::int32_t milliseconds)
{
    // The divisions truncate, so 3725500 ms gives 1 h, 2 min and 5 s, hence 3725 / 86400.
    const std::int32_t hours = milliseconds / 3600000;
    const std::int32_t minutes = (milliseconds - hours * 3600000) / 60000;
    const std::int32_t seconds = (milliseconds - hours * 3600000 - minutes * 60000) / 1000;
    return (hours * 3600.0 + minutes * 60.0 + seconds) / 86400.0;
}

} // namespace korvane::shell
