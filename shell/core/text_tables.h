#pragma once
// The program's fixed English texts for what the device reports: bits of the
// module status words and of the axis error and warning words, the resolver
// auto-phasing result and step, and SDO abort codes. Filled once at start by
// InitErrorTexts, read-only afterwards.

#include <array>
#include <cstdint>

#include <QString>

namespace korvane::shell {

struct ErrorTextTables {
    std::array<QString, 33> ModulStatus1Texts;
    std::array<QString, 33> ModulStatus2Texts;
    std::array<QString, 33> AxisErrorTexts;
    std::array<QString, 33> AxisWarningTexts;
    std::array<QString, 5> AutoPhaseResultTexts;
    std::array<QString, 10> AutoPhaseStepTexts;
    std::array<QString, 33> SdoAbortTexts;
};

// The tables; all entries are empty until InitErrorTexts has run.
const ErrorTextTables& errorTexts();
void InitErrorTexts();

// The SDO abort codes the program names, with their texts; InitErrorTexts
// puts the texts into SdoAbortTexts at the same index.
struct SdoAbort {
    std::uint32_t code;
    const char* text;
};
inline constexpr std::array<SdoAbort, 24> SdoAbortTable{{
    {0x05030000, "Toggle bit not alternated"},
    {0x05040000, "Time Out value reached"},
    {0x05040001, "Client/server command specifier not valid or unknown"},
    {0x06010001, "Attempt to read a write only object"},
    {0x06010002, "Attempt to write a read only object"},
    {0x06020000, "Object does not exist in the object dictionary"},
    {0x06040000, "The index is reserved for further use"},
    {0x06040041, "Object cannot be mapped to the PDO"},
    {0x06040042, "The number and length of the objects to be mapped would exceed PDO length"},
    {0x06040043, "General parameter incompatibilty reason"},
    {0x06040047, "General internal incompatibility in the device"},
    {0x06060000, "Access failed because of a hardware error"},
    {0x06070010, "Data type does not match, length of service parameter does not match"},
    {0x06070012, "Data type does not match, length of service parameter too high"},
    {0x06070013, "Data type does not match, length of service parameter too low"},
    {0x06090011, "Sub-index does not exist"},
    {0x06090030, "Value range of parameter exceeded (only for write access)"},
    {0x06090031, "Value of parameter written too high"},
    {0x06090032, "Value of parameter written too low"},
    {0x06090036, "Maximum value is less then minimum value"},
    {0x08000020, "Data cannot be transferred or stored to the application"},
    {0x08000021, "Data cannot be transferred or stored to the application because of local control"},
    {0x08000022, "Data cannot be transferred or stored to the application because of the present device state"},
    {0x08000023, "Object dctionary dynamic generation fails or no object dictionary is present"},
}};

// Text of an abort code as the SDO error window shows it; empty for a code
// the list does not hold.
QString sdoAbortText(std::uint32_t abortCode);

// The SDO error window's texts for an entry of the SDO error list.
QString sdoErrorKindText(std::int32_t kind);
// Code text of an entry; for code 4 followed by the abort text of `value`.
// Entries of kind 3 (Install), 4 (Baudrate) and 5 (Switch-off) have texts of their own.
QString sdoErrorCodeText(std::int32_t kind, std::int32_t code, std::int32_t value);
// Second text of Install and Baudrate entries ("Could not ..."); empty for
// the other kinds.
QString sdoErrorDetailText(std::int32_t kind);

// What is said of an axis (1..3) whose switch-off was not seen in its reply.
QString axisMayStillBeEnabledText(std::int32_t axisNumber);

} // namespace korvane::shell
