/*
 * Works out box and LED states from the configuration words and the module type alone, keeping
 * nothing between calls. The bit helpers work on unsigned values, so bit 31, the sign bit, behaves
 * like any other.
 */
#include "parameters/io_box_states.h"

namespace korvane::parameters {

namespace {

// A Force box can be set only while the output selects no signal.
constexpr std::uint32_t SignalBits = 0x3FFFFFFFu;

} // namespace

bool wordBit(std::int32_t word, int bit)
{
    return (static_cast<std::uint32_t>(word) >> bit & 1u) != 0;
}

std::int32_t withBit(std::int32_t word, int bit, bool set)
{
    // bit must lie between 0 and 31; a shift by 32 or more is undefined.
    const std::uint32_t mask = 1u << bit;
    const std::uint32_t w = static_cast<std::uint32_t>(word);
    return static_cast<std::int32_t>(set ? w | mask : w & ~mask);
}

OutputBoxStates outputBoxStates(const monitor::ActualData& words, std::int32_t modulType)
{
    OutputBoxStates s;
    const bool canInvert = words.SoftwareInp[0] != 0;
    const bool fourOutputs = modulType == FourOutputModuleType;
    for (int k = 0; k < IoRows; ++k)
        s.rowLeds[k] = wordBit(words.DigitalOutValue, k);
    for (int n = 0; n < OutputWords; ++n) {
        const std::int32_t w = words.DigitalOut[static_cast<std::size_t>(n + 1)];
        const bool present = n < 3 || fourOutputs;
        for (int k = 0; k < IoRows; ++k)
            s.bits[n][k] = {wordBit(w, k), present};
        s.invert[n] = {canInvert && wordBit(w, InvertBit), canInvert && present};
        // The LED shows bit 31 after inversion: lit when just one of the two is set, dark when
        // both are. The invert state must be filled in first, and it counts as unset when the
        // module cannot invert.
        s.wordLeds[n] = wordBit(w, TopBit) != s.invert[n].checked;
        // Bits 0 to 29 must all be zero: 0x80000000 leaves the Force box enabled, 0x80000001
        // disables it, though it still shows as checked.
        const bool selectsNoSignal = (static_cast<std::uint32_t>(w) & SignalBits) == 0;
        s.force[n] = {wordBit(w, TopBit), present && selectsNoSignal};
    }
    s.invertCircles = canInvert;
    return s;
}

InputBoxStates inputBoxStates(const monitor::ActualData& words, std::int32_t modulType)
{
    InputBoxStates s;
    const std::int32_t softwareInputs = words.SoftwareInp[0];
    const std::int32_t softwareWord = words.SoftwareInp[1];
    const bool fourOutputs = modulType == FourOutputModuleType;
    for (int n = 0; n < InputWords; ++n)
        s.wordLeds[n] = wordBit(words.DigitalInp[static_cast<std::size_t>(n + 1)], TopBit);
    for (int c = 0; c < InputColumns; ++c) {
        const bool software = c == SoftwareColumn;
        const std::int32_t w = software ? softwareWord : words.DigitalInp[static_cast<std::size_t>(c + 1)];
        // On the four-output type, columns 4 and 5 are disabled, yet their boxes still show the
        // bits of their words. The software column depends on the count alone.
        const bool present = software ? softwareInputs != 0 : !(fourOutputs && c >= 4);
        for (int k = 0; k < IoRows; ++k)
            s.bits[c][k] = {wordBit(w, k), present};
        const bool canInvert = softwareInputs > 0 && (software || !(fourOutputs && c >= 4));
        s.invert[c] = {canInvert && wordBit(w, InvertBit), canInvert};
    }
    for (int k = 0; k < IoRows; ++k)
        s.rowLeds[k] = wordBit(words.DigitalInpValue, k);
    s.softwareInput = {wordBit(softwareWord, TopBit), softwareInputs != 0};
    return s;
}

} // namespace korvane::parameters
