#pragma once
// What the emergency decoder says about one entry of an error history: the
// CANopen class of the error code, the names of the set error-register bits,
// and for the module's own codes the module or axis error bits carried in the
// additional bytes.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace korvane::monitor {

// The additional bytes of an entry; the decoder reads bytes 0 to 4.
using EmergencyData = std::array<std::uint8_t, 6>;

// The history an entry comes from.
constexpr std::int32_t kPredefinedErrorField = 0;   // object 0x1003
constexpr std::int32_t kEmergencyMessages = 1;

// Text of the error class (the code's high byte; for 0x81 and 0x82 also the
// low byte); empty for a class without a text.
QString EmergencyCodeText(std::int32_t code);

// One line per set bit of the error register, bit 0 first; none unless the
// entry is an emergency message (the pre-defined error field has no register).
QStringList EmergencyErrRegLines(std::uint8_t errorRegister, std::int32_t listIndex = kEmergencyMessages);

// For code 0x1000 the module's error bits, for 0x1001 to 0x1003 those of axis
// 1 to 3, taken from the word data[1] * 256 + data[0]: one line per set bit,
// bit 0 first. None for any other code, nor when the module's meanings do
// not apply (isVOKDevice 0: a device of another type is connected).
QStringList EmergencyAddLines(std::int32_t code, const EmergencyData& data, std::int32_t isVOKDevice);

// The value labels of the decoder for one entry.
struct EmergencyLabels {
    QString code;            // hexadecimal, at least two digits
    QString errorRegister;   // hexadecimal; empty for the pre-defined error field
    QString additional;      // the additional bytes in hexadecimal, last byte first
    QString index;           // byte 2 in decimal (emergency messages only)
    QString value;           // bytes 4 and 3 as a signed 16-bit number (emergency messages only)
};
EmergencyLabels EmergencyEntryLabels(std::int32_t code, std::uint8_t errorRegister, const EmergencyData& data,
                                     std::int32_t listIndex);

} // namespace korvane::monitor
