/*
 * Turns an axis's start-up mode and load-level protection into SDO object writes, deriving each
 * axis's object key from that of the first axis. Nothing is kept between calls.
 */
#include "startup_tuning/startup_axis_writes.h"

#include "comm/owed_to_modules.h"
#include "comm/single_object.h"
#include "startup_tuning/startup_pdo_cycle.h"
#include "startup_tuning/tuning_activation.h"

#include <cstdlib>

namespace korvane::startup_tuning {

namespace {

// Axes lie 0x1000 apart and count from 0: for axis 1, key 0x201016 becomes 0x202016.
constexpr std::int32_t ofAxis(std::int32_t key, int axis) { return key + axis * 0x1000; }

} // namespace

std::int32_t writeStartupMode(int axis, std::int32_t mode, int axesNum)
{
    if (axis >= axesNum)
        return 0;
    return comm::WriteObject(ofAxis(VelocityTorqueModeKey, axis), velocityTorqueMode(mode));
}

ProtectionResult writeLoadLevelProtection(int axis, bool disabled, const shell::AxisData& device)
{
    if (!disabled) {
        // Both results are stored before they are combined, because calling inside the && would
        // skip the motor scale once the drive scale failed.
        const bool drive = comm::putScaleBack(ofAxis(DriveLoadScaleKey, axis));
        const bool motor = comm::putScaleBack(ofAxis(MotorLoadScaleKey, axis));
        return drive && motor ? ProtectionResult::Written : ProtectionResult::WriteFailed;
    }
    // Taking the size first keeps a scale that is already negative from turning positive: -150
    // becomes 150 and is written as -150.
    const std::int32_t drive = std::abs(device.DriveLLScaleFactor);
    const std::int32_t motor = std::abs(device.MotorLLScaleFactor);
    if (drive == 0 || motor == 0)
        return ProtectionResult::ScaleIsZero;
    const std::int32_t driveResult = comm::WriteObject(ofAxis(DriveLoadScaleKey, axis), -static_cast<double>(drive));
    const std::int32_t motorResult = comm::WriteObject(ofAxis(MotorLoadScaleKey, axis), -static_cast<double>(motor));
    return driveResult == 0 && motorResult == 0 ? ProtectionResult::Written : ProtectionResult::WriteFailed;
}

} // namespace korvane::startup_tuning
