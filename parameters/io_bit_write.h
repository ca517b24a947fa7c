#pragma once
// A click on a box of the digital output or input window: one bit of a
// configuration word changes in the actual values and the whole word goes to the
// module at once, without read-back. Bits no box shows go with it unchanged,
// so a word is written only while it holds what the module reported since it
// was connected.

#include "monitor/configuration_word_reads.h"
#include "monitor/device_actual.h"

#include <QString>

#include <cstdint>

namespace korvane::parameters {

// A configuration word: where the actual values keep it and the object it is written to.
struct ConfigurationWord {
    std::int32_t key = 0;
    std::int32_t* value = nullptr;
    // The software input's word: the module's count of software inputs; the
    // word is written only on modules that have one.
    const std::int32_t* softwareInputs = nullptr;
};

// Outputs 0 to 3: 0x2007 subs 1 to 4.
ConfigurationWord outputWord(monitor::ActualData& words, int output);
// Inputs 0 to 5: 0x2008 subs 1 to 6; the software input's column: 0x2009 sub 1.
ConfigurationWord inputWord(monitor::ActualData& words, int column);

enum class BitWriteResult {
    // Nothing to do: the window is refreshing, no module of a known type is
    // recorded, or the module has no software input.
    Gated,
    // The word is not the module's: it has not been read since connecting,
    // its last read failed, or it was replaced (by a loaded workspace).
    LastReadFailed,
    Written,
    // The word went back to what it held (the failure is in the SDO error list).
    WriteFailed,
};

// `deviceProfile` is the connected module's (0: no module of a known type);
// `reads` tells which words hold what the module reported.
BitWriteResult WriteConfigurationBit(const ConfigurationWord& word, int bit, bool set, bool refreshing,
                                     std::int32_t deviceProfile, monitor::ConfigurationWordReads& reads);

// The status-bar text for a click that could not be written, with the reason.
QString bitWriteRefusedText(const ConfigurationWord& word, const monitor::ConfigurationWordReads& reads);

} // namespace korvane::parameters
