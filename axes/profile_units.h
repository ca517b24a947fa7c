#pragma once
// Profile values between their stored integer units and the engineering units
// the editor shows: position in degrees (65536 = 360°), velocity, acceleration
// and time as whole numbers, torque in Nm (32768 = the header's torque scale,
// given in tenths of Nm).

#include <cstdint>
#include <optional>

#include <QString>

#include "axes/profile_points.h"

namespace korvane::axes {

// The value columns of a point, in grid order after the row number.
enum ProfileColumn { PositionColumn = 0, VelocityColumn, AccelerationColumn, TorqueColumn, TimeColumn };
inline constexpr int kProfileValueColumns = 5;

// The stored value of a cell text (read as SafeCDbl reads it): 0 when the
// result does not fit its field or, for the torque, when the scale is 0.
std::int32_t storedProfileValue(const QString& text, int column, std::int16_t torqueScale);
// The text a stored value is shown as: "0.000" for position and torque, "0" otherwise.
QString shownProfileValue(std::int32_t value, int column, std::int16_t torqueScale);

// A point's field by value column; setting takes a value that fits the field
// (as storedProfileValue gives it).
std::int32_t pointField(const ProfilePoint& point, int column);
void setPointField(ProfilePoint& point, int column, std::int32_t value);

// The header fields as shown: end position in degrees, |Ks|, torque scale in Nm.
QString endPositionText(const ProfilePoint& header);
QString ksText(const ProfilePoint& header);
QString torqueScaleText(const ProfilePoint& header);
// Typed header fields. Ks is stored as its magnitude, limited to 32767,
// negative while the profile runs backward; a torque scale that does not fit
// 16 bits gives nothing (the header keeps its word).
std::int16_t ksFromText(const QString& text, bool backward);
std::optional<std::int16_t> torqueScaleFromText(const QString& text);

} // namespace korvane::axes
