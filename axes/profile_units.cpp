/*
 * Converts cell and header texts to stored integers and back, with the column number choosing both
 * the scaling and the field of the point. An edit goes from storedProfileValue to setPointField, a
 * display from pointField to shownProfileValue. Torque needs the header's scale in both
 * directions, so the same stored number reads differently once that scale changes.
 */
#include "axes/profile_units.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "shell/core/shared_procedures.h"
#include "shell/core/value_fit.h"

namespace korvane::axes {

namespace {

constexpr double kCountsPerTurn = 65536.0;
constexpr double kDegreesPerTurn = 360.0;
constexpr double kTorqueFullScale = 32768.0;

double textNumber(const QString& text)
{
    return shell::SafeCDbl(QVariant(text));
}

QString fixed3(double value)
{
    return QString::number(value, 'f', 3);
}

template <class T>
std::int32_t fitOrZero(double value)
{
    // Turns the range error into 0, so a cell text that is too large never throws out of the
    // conversion.
    try {
        return shell::fitInteger<T>(value);
    } catch (const shell::ValueRangeError&) {
        return 0;
    }
}

} // namespace

std::int32_t storedProfileValue(const QString& text, int column, std::int16_t torqueScale)
{
    const double x = textNumber(text);
    switch (column) {
    case PositionColumn:
        // 90 degrees is stored as 90 * 65536 / 360 = 16384.
        return fitOrZero<std::int32_t>(x * kCountsPerTurn / kDegreesPerTurn);
    case TorqueColumn:
        // The scale is the divisor below, so 0 has to be answered first.
        if (torqueScale == 0)
            return 0;
        // With a scale of 100 (10 Nm), 5 Nm gives 5 * 10 * 32768 / 100 = 16384.
        return fitOrZero<std::int16_t>(x * 10.0 * kTorqueFullScale / static_cast<double>(torqueScale));
    case VelocityColumn:
    case AccelerationColumn:
    case TimeColumn:
        return fitOrZero<std::int16_t>(x);
    }
    throw std::out_of_range("profile value column " + std::to_string(column));
}

QString shownProfileValue(std::int32_t value, int column, std::int16_t torqueScale)
{
    const double v = value;
    switch (column) {
    case PositionColumn:
        return fixed3(v * kDegreesPerTurn / kCountsPerTurn);
    case TorqueColumn:
        // The inverse of the stored form: 16384 at scale 100 shows as 5.000. A scale of 0 needs no
        // special case here and shows 0.000.
        return fixed3(v * static_cast<double>(torqueScale) / 10.0 / kTorqueFullScale);
    case VelocityColumn:
    case AccelerationColumn:
    case TimeColumn:
        return QString::number(value);
    }
    throw std::out_of_range("profile value column " + std::to_string(column));
}

std::int32_t pointField(const ProfilePoint& point, int column)
{
    switch (column) {
    case PositionColumn: return point.Position;
    case VelocityColumn: return point.Velocity;
    case AccelerationColumn: return point.Acceleration;
    case TorqueColumn: return point.Torque;
    case TimeColumn: return point.Time;
    }
    throw std::out_of_range("profile value column " + std::to_string(column));
}

void setPointField(ProfilePoint& point, int column, std::int32_t value)
{
    switch (column) {
    case PositionColumn: point.Position = value; return;
    // Unlike storedProfileValue, the 16-bit fields here let a range error reach the caller, so
    // pass a value already fitted.
    case VelocityColumn: point.Velocity = shell::fitInteger<std::int16_t>(value); return;
    case AccelerationColumn: point.Acceleration = shell::fitInteger<std::int16_t>(value); return;
    case TorqueColumn: point.Torque = shell::fitInteger<std::int16_t>(value); return;
    case TimeColumn: point.Time = shell::fitInteger<std::int16_t>(value); return;
    }
    throw std::out_of_range("profile value column " + std::to_string(column));
}

QString endPositionText(const ProfilePoint& header)
{
    return shownProfileValue(header.Position, PositionColumn, header.Torque);
}

QString ksText(const ProfilePoint& header)
{
    // In 32 bits, so that a Ks of -32768 shows as 32768.
    return fixed3(std::abs(static_cast<std::int32_t>(header.Velocity)));
}

QString torqueScaleText(const ProfilePoint& header)
{
    return fixed3(header.Torque / 10.0);
}

std::int16_t ksFromText(const QString& text, bool backward)
{
    const double magnitude = std::nearbyint(std::fabs(textNumber(text)));
    constexpr double limit = std::numeric_limits<std::int16_t>::max();
    // The limit is applied before the cast, because casting a double outside 16 bits is undefined;
    // a value that is not finite also ends at 32767. Stopping there keeps the negation below in
    // range, at -32767 for the largest backward Ks.
    const auto ks = static_cast<std::int16_t>(std::isfinite(magnitude) && magnitude < limit ? magnitude : limit);
    return backward ? static_cast<std::int16_t>(-ks) : ks;
}

std::optional<std::int16_t> torqueScaleFromText(const QString& text)
{
    try {
        // Nm to tenths: 12.5 is stored as 125.
        return shell::fitInteger<std::int16_t>(textNumber(text) * 10.0);
    } catch (const shell::ValueRangeError&) {
        return std::nullopt;
    }
}

} // namespace korvane::axes
