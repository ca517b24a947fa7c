#pragma once
// What an activation of the tuning window reads besides its fields: the
// objects behind its lists and check boxes, the torque scale and the
// profiles the device holds, and the window caption.

#include "startup_tuning/tuning_settings.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace korvane::startup_tuning {

class TuningLink;

// Objects of the first axis.
inline constexpr std::int32_t CurrentControlGainKey = 0x20100E;
inline constexpr std::int32_t VelocityTorqueModeKey = 0x201015;
inline constexpr std::int32_t MotionControlModeKey = 0x201101;
inline constexpr std::int32_t VelocityTorqueComKey = 0x201104;
inline constexpr std::int32_t VariableProfSetPosKey = 0x201109;
inline constexpr std::int32_t ProfNumKey = 0x20110A;
inline constexpr std::int32_t ShapeKey = 0x20110F;
inline constexpr std::int32_t TorqueResKey = 0x211009;
inline constexpr int DeviceProfileCount = 4;
// Profile p's name and whether the device holds it (above 0).
constexpr std::int32_t profileNameKey(int p) { return 0x201201 + 0x10 * p; }
constexpr std::int32_t profilePresenceKey(int p) { return 0x201202 + 0x10 * p; }

// "Tuning - " and the axis title.
QString tuningCaption(const QString& axisTitle);

// One entry of the profile list: the profile number and its text.
struct ProfileEntry {
    int profile;
    QString text;   // the number, ": " and the name
};

// Reads the four profile names into the settings (a failed read leaves the
// name empty) and lists the profiles the device holds; a failed presence
// read leaves the profile out.
std::vector<ProfileEntry> readDeviceProfiles(TuningSettings& settings, const TuningLink& link);

} // namespace korvane::startup_tuning
