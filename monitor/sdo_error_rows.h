#pragma once
// How the error window explains one entry of the SDO error list: what kind
// of access failed, on which object (number and name), with which result
// code and what it means, and when.

#include "comm/sdo_error_ring.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace korvane::monitor {

// The grid's columns.
inline constexpr int kErrorGridColumns = 9;
const std::array<QString, kErrorGridColumns>& ErrorGridHeaders();

// "Error Description": the meaning of the result code, for an abort with the
// abort text of the entry's value; adapter and bit-rate failures have their own.
QString SdoErrorDescription(const comm::SdoErrorEntry& entry);

// "Value" of a communication row: the object's name for writes, reads and
// overflows ("Undefined Error" when it has none), the failure's name for
// adapter and bit-rate failures, empty for any other kind.
QString SdoErrorObjectText(const comm::SdoErrorEntry& entry);

// "Error No": a negative code in decimal, else hexadecimal followed by "h".
QString SdoErrorNumberText(std::int32_t code);

// The description of a run-time error number the program records.
QString RuntimeErrorDescription(std::int32_t number);

// The nine column texts of the entry's row, numbered `number`.
QStringList SdoErrorRowTexts(const comm::SdoErrorEntry& entry, std::int32_t number);

} // namespace korvane::monitor
