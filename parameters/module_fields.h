#pragma once
// The module window's rules without its widgets: how each edit field's text
// becomes the workspace value (clamped to the field's limits at every
// keystroke), how a value is shown, the status-bar hints with the device's
// value, the DSP version text, and the error clearing.

#include "shell/core/workspace_data.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace korvane::parameters {

// "none" and "Number 1" to "Number 6".
inline constexpr int AnalogOutputChoices = 7;

enum class AnalogField { Value = 0, Address = 1, Gain = 2 };
inline constexpr int AnalogFieldCount = 3;

// 0 to 3; a text that is no number counts as 0.
std::uint8_t axesNumberOf(const QString& text);
// Stores the field's text into the analog output, clamped: the value to
// -32768..32767, the address (hexadecimal) to 0..0x2FF, the gain to 0..31.
void storeAnalogField(shell::AnalogOutPar& output, AnalogField field, const QString& text);
// The value and gain in decimal, the address in upper-case hexadecimal.
QString analogFieldText(const shell::AnalogOutPar& output, AnalogField field);

// Status-bar hints over the fields, with the device image's value.
QString axesNumberHint(std::uint8_t device);
QString analogFieldHint(const shell::AnalogOutPar& device, AnalogField field);

// The type list's entry for a module type: 1 to 3 the three entries, 0 none;
// nothing for a type the list does not hold.
std::optional<int> moduleTypeEntry(std::int32_t modulType);

// The version word divided by 100 with two decimals.
QString dspVersionText(std::int32_t version);

// Clearing the module's error register writes a manufacturer object: only to
// a connected module of a known type.
bool moduleErrorsClearable(bool online, std::int32_t deviceProfile);
// Writes 0 to the module's error register (0x2100 sub 1) when clearable; the
// SDO result, nothing when not written.
std::optional<std::int32_t> ClearModuleErrors(bool online, std::int32_t deviceProfile);

} // namespace korvane::parameters
