#pragma once
// The SDO error list: a ring of the most recent failures of SDO transfers,
// adapter opening and bit-rate detection, kept in the shared state.

#include "shell/core/program_state.h"

#include <cstdint>

namespace korvane::comm {

// Records a failure and returns code. Nothing is added when both code and
// flag are 0, nor for a missing bit rate right after an adapter-opening
// failure. errNumber is kept only with a flag.
std::int32_t AddSdoError(std::int32_t key, std::int32_t code, std::int32_t kind, std::int16_t flag = 0,
                         std::int32_t value = 0, std::int32_t errNumber = 0);

// A ring of `size` empty slots (start, options dialog).
void CreateSdoErrorList(std::int32_t size);

// Makes AddSdoError the program's error list for the subsystems that record
// through the shell's service interface.
void installSdoErrorList();

} // namespace korvane::comm
