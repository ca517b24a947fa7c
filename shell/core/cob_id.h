#pragma once
// COB-ID words (bit 31 not valid, bit 30 no remote frames, bit 29 29-bit
// identifier, bits 28..0 the identifier) and the device's millisecond times.

#include <cstdint>
#include <optional>

namespace korvane::shell {

// Format codes of GetCobIdFormat.
enum CobIdFormat : std::uint8_t {
    CobIdStandard = 0,          // standard identifier, standard frame
    CobIdNeeds29Bits = 1,       // the identifier is above 2047
    CobIdStandardExtended = 2,  // standard-range identifier sent as extended frame
};

std::int32_t GetCobId(std::int32_t cobId);
std::uint8_t GetCobIdFormat(std::int32_t cobId);
std::int32_t SetCobIdExtended(std::int32_t cobId);
std::int32_t NormalizeCobId(std::int32_t cobId);
// The 11-bit identifier whose standard frames a COB-ID word stands for; none
// when the word is not valid or its frames are extended.
std::optional<std::int32_t> ValidStandardId(std::int32_t cobId);

// Milliseconds after midnight as a time of day in days (whole seconds; 24 h
// and more roll over into days, negative counts roll back).
double MsToTime(std::int32_t milliseconds);

} // namespace korvane::shell
