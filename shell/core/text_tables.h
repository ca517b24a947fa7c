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

// The abort code that the text at the same index of SdoAbortTexts describes.
inline constexpr std::array<std::uint32_t, 24> SdoAbortCodeList{
    0x05030000, 0x05040000, 0x05040001, 0x06010001, 0x06010002, 0x06020000,
    0x06040000, 0x06040041, 0x06040042, 0x06040043, 0x06040047, 0x06060000,
    0x06070010, 0x06070012, 0x06070013, 0x06090011, 0x06090030, 0x06090031,
    0x06090032, 0x06090036, 0x08000020, 0x08000021, 0x08000022, 0x08000023};

// Text of an abort code as the SDO error window shows it; empty for a code
// the list does not hold.
QString sdoAbortText(std::uint32_t abortCode);

// The SDO error window's texts for an entry of the SDO error list.
QString sdoErrorKindText(std::int32_t kind);
// Code text of an entry; for code 4 followed by the abort text of `value`.
// Entries of kind 3 (Install) and 4 (Baudrate) have texts of their own.
QString sdoErrorCodeText(std::int32_t kind, std::int32_t code, std::int32_t value);
// Second text of Install and Baudrate entries ("Could not ..."); empty for
// the other kinds.
QString sdoErrorDetailText(std::int32_t kind);

} // namespace korvane::shell
