#pragma once
// What the digital output and input windows show of the configuration words
// in the actual values: for every box whether it is checked and enabled, and
// which LEDs are lit. Each word has a box per bit 0 to 15, an Invert box for
// bit 30, and bit 31: the Force box of an output, the LED of an input, the
// software input's own box. Bits 16 to 29 have no box.
//
// The enabled states follow the module type (output 3 exists only on type 1,
// inputs 4 and 5 only on the others) and whether the module has a software
// input (without one, nothing can be inverted).

#include "monitor/device_actual.h"

#include <array>
#include <cstdint>

namespace korvane::parameters {

inline constexpr int IoRows = 16;
inline constexpr int OutputWords = 4;
inline constexpr int InputWords = 6;
// The input window's column of the software input, after the six inputs.
inline constexpr int SoftwareColumn = 6;
inline constexpr int InputColumns = InputWords + 1;
inline constexpr int InvertBit = 30;
inline constexpr int TopBit = 31;
// The module type on which output 3 exists and inputs 4 and 5 do not.
inline constexpr std::int32_t FourOutputModuleType = 1;

bool wordBit(std::int32_t word, int bit);
std::int32_t withBit(std::int32_t word, int bit, bool set);

struct BoxState {
    bool checked = false;
    bool enabled = true;
    bool operator==(const BoxState&) const = default;
};

struct OutputBoxStates {
    std::array<bool, IoRows> rowLeds{};                              // DigitalOutValue
    std::array<std::array<BoxState, IoRows>, OutputWords> bits{};   // [output][row]
    std::array<BoxState, OutputWords> invert{};
    std::array<BoxState, OutputWords> force{};
    std::array<bool, OutputWords> wordLeds{};
    bool invertCircles = false;
};

struct InputBoxStates {
    std::array<bool, IoRows> rowLeds{};                               // DigitalInpValue
    std::array<bool, InputWords> wordLeds{};
    std::array<std::array<BoxState, IoRows>, InputColumns> bits{};   // [column][row]
    std::array<BoxState, InputColumns> invert{};
    BoxState softwareInput;
};

OutputBoxStates outputBoxStates(const monitor::ActualData& words, std::int32_t modulType);
InputBoxStates inputBoxStates(const monitor::ActualData& words, std::int32_t modulType);

} // namespace korvane::parameters
