#pragma once
// The background colours of the axis window's parameter fields: the
// comparison colour of the workspace value against the device image's, and
// the button face for a field whose sub-index the connected device lacks.
// Modules come with 26 to 28 set parameters and 13 to 16 motion-control
// parameters (the entry counts, sub-index 0 of their objects); the fields
// beyond the smallest variant are optional.

#include "axes/motion_control_fields.h"
#include "axes/set_parameter_fields.h"
#include "shell/core/compare_value.h"
#include "shell/core/workspace_data.h"

#include <array>
#include <cstdint>

namespace korvane::axes {

inline constexpr std::int32_t FewestSetEntries = 26;
inline constexpr std::int32_t FewestMotionEntries = 13;

// Whether a device with this entry count lacks the field's sub-index.
bool setFieldMissing(int field, std::int32_t setEntries);
bool motionFieldMissing(int field, std::int32_t motionEntries);
bool shapeMissing(std::int32_t motionEntries);

struct AxisFieldColors {
    std::array<shell::ColorCode, SetFieldCount> set{};
    std::array<shell::ColorCode, MotionFieldCount> motion{};
    shell::ColorCode shape = 0;
};

// The colours of one axis; the entry counts are the device image's.
AxisFieldColors axisFieldColors(bool online, const shell::AxisData& workspace, const shell::AxisData& device);

} // namespace korvane::axes
