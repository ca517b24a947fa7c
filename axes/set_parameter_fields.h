#pragma once
// The 28 set-parameter fields of the axis window's parameter page without
// their widgets: which record field and sub-index each edits, how its text
// becomes the workspace value (limited at every change), how a value is
// shown, and the status-bar hint with the device's value and the limits.
//
// Field 16 edits the motor poles, stored as their ratio to the resolver
// poles; fields 21 and 22 take percent and store tenths of a percent.

#include "shell/core/workspace_data.h"

#include <QString>

#include <cstdint>

namespace korvane::axes {

inline constexpr int SetFieldCount = 28;
// The field of the resolver angle offset (auto-phasing takes its measurement into it).
inline constexpr int ResolverAngleOffsetField = 14;

// Sub-index of object 0x2010 + 0x10 * axis that the field edits.
std::uint8_t setFieldSub(int field);

// The change handling: the text limited into the field's range (a text that
// is no number counts as 0). Field 16 leaves the ratio as it was while the
// resolver poles are 0.
void storeSetField(int field, const QString& text, shell::AxisData& axis);
// The display routine's text.
QString setFieldText(int field, const shell::AxisData& axis);
// "Device value: ", the device's value and the field's limit text; field 4's
// limit follows the workspace's maximum motor velocity.
QString setFieldHint(int field, const shell::AxisData& device, const shell::AxisData& workspace);

// Unit label of the ramp fields 5 and 6 for their stored value.
QString rampUnitText(std::int32_t value);

} // namespace korvane::axes
