#pragma once
// The SDO error list: a ring of the most recent failures of SDO transfers,
// adapter opening and bit-rate detection, kept in comm's state.

#include "comm/sdo_error_ring.h"

#include <cstdint>

namespace korvane::comm {

// Records a failure and returns code. Nothing is added when both code and
// flag are 0, nor for a missing bit rate right after an adapter-opening
// failure. errNumber is kept only with a flag. Each entry recorded gets the
// next sequence number.
std::int32_t AddSdoError(std::int32_t key, std::int32_t code, std::int32_t kind, std::int16_t flag = 0,
                         std::int32_t value = 0, std::int32_t errNumber = 0);

// A ring of `size` empty slots (start, options dialog); numbering starts again.
void CreateSdoErrorList(std::int32_t size);

// The sequence number of the newest entry: entries are numbered 1, 2, ... in
// the order recorded since the last clear, so the entries the ring holds are
// numbered SdoErrorSequence() - SdoErrorCount + 1 up to SdoErrorSequence().
std::int32_t SdoErrorSequence();

// The error window's Clear: no entry held, numbering starts again. The slots'
// contents and the red marker stay.
void ClearSdoErrorList();

// The error list was looked at: the red marker goes back to green.
void SdoErrorListSeen();

// Makes this list the program's for the shell and the subsystems that record,
// create and resize it through the shell's service interface.
void installSdoErrorList();

} // namespace korvane::comm
