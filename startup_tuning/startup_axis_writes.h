#pragma once
// What the start-up window writes to an axis by SDO besides process data:
// the drive's velocity or torque command for a start-up mode, and the
// load-level protection (the load-level scales, negative = no stop). Failures
// are recorded in the SDO error list; the results are the caller's to show.

#include "shell/core/workspace_data.h"

#include <cstdint>

namespace korvane::startup_tuning {

// The load-level scales of the first axis.
inline constexpr std::int32_t DriveLoadScaleKey = 0x201016;
inline constexpr std::int32_t MotorLoadScaleKey = 0x201017;

// VelocityTorqueMode of the axis: 1 for the torque mode, else 0. Axes from
// `axesNum` on do not exist in the module and are not written (result 0).
std::int32_t writeStartupMode(int axis, std::int32_t mode, int axesNum);

enum class ProtectionResult {
    Written,
    ScaleIsZero,   // a scale of 0 has no negative form: the protection cannot be switched off
    WriteFailed,
};

// Switching off writes both scales of the axis with their device-image size
// negative, refused with nothing written while either scale is 0. Putting
// back reads each scale first and writes only one the module still holds
// off, at its own size: the module at the node may have put it back itself
// or be another one. A failed first scale still tries the second.
ProtectionResult writeLoadLevelProtection(int axis, bool disabled, const shell::AxisData& device);

} // namespace korvane::startup_tuning
