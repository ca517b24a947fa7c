#include "axes/motion_control_fields.h"

#include "shell/core/shared_procedures.h"

#include <array>
#include <cmath>
#include <limits>

namespace korvane::axes {

namespace {

using shell::AxisData;

enum class Range { Fixed, Position, Tolerance };

struct MotionField {
    std::uint8_t sub;
    std::int32_t AxisData::*number;
    Range range;
    double low;
    double high;
    const char* limit;   // the hint's text after "Limit: " for fixed ranges
};

// Indexed by the field number of the page.
const std::array<MotionField, MotionFieldCount> Fields{{
    {0x01, &AxisData::MotionControlMode, Range::Fixed, 0, 7, "0 - 7"},
    {0x02, &AxisData::Position, Range::Position, 0, 0, nullptr},
    {0x03, &AxisData::PositionToleranceWindow, Range::Tolerance, 0, 0, nullptr},
    // The hints of fields 3 and 4 name other ranges than the device takes;
    // they keep their texts and the fields keep their limits.
    {0x04, &AxisData::VelocityTorqueCom, Range::Fixed, -32767, 32767, "-32768 - +32767"},
    {0x05, &AxisData::TorqueLimit, Range::Fixed, 0, 1000, "0 - 127"},
    {0x06, &AxisData::Acceleration, Range::Fixed, 0, 10000, "0 - 10000"},
    {0x07, &AxisData::Deceleration, Range::Fixed, 0, 10000, "0 - 10000"},
    {0x08, &AxisData::PositionGain, Range::Fixed, 5, 1000, "5 - 1000"},
    {0x09, &AxisData::VariableProfSetPos, Range::Fixed, 0, 1, "0/1"},
    {0x0A, &AxisData::ProfNum, Range::Fixed, 0, 3, "0 - 3"},
    {0x0B, &AxisData::ProfVelocityScale, Range::Fixed, 0, 100, "0 - 100"},
    {0x0C, &AxisData::ProfMinVelocityOutsideProf, Range::Fixed, 0, 255, "0 - 255"},
    {0x0D, &AxisData::ProfDynCompTime, Range::Fixed, 0, 10000, "0 - 10000"},
    {0x0E, &AxisData::FltShiftFact, Range::Fixed, 0, 7, "0 - 7"},
    {0x10, &AxisData::SwitchTime, Range::Fixed, 0, 10000, "0 - 10000"},
}};

const MotionField& fieldAt(int field)
{
    return Fields.at(static_cast<std::size_t>(field));
}

struct Limits {
    double low;
    double high;
};

Limits limitsOf(const MotionField& f, const AxisData& axis)
{
    const double limit = positionLimit(axis.ResolverPoles);
    switch (f.range) {
    case Range::Position: return {-limit, limit};
    case Range::Tolerance: return {0, limit};
    case Range::Fixed: break;
    }
    return {f.low, f.high};
}

} // namespace

std::int32_t positionLimit(std::int32_t resolverPoles)
{
    const std::int32_t polePairs = resolverPoles / 2;
    if (polePairs < 1)
        return std::numeric_limits<std::int32_t>::max();
    return std::numeric_limits<std::int32_t>::max() / polePairs;
}

std::uint8_t motionFieldSub(int field)
{
    return fieldAt(field).sub;
}

void storeMotionField(int field, const QString& text, AxisData& axis)
{
    const MotionField& f = fieldAt(field);
    const Limits limits = limitsOf(f, axis);
    axis.*f.number = static_cast<std::int32_t>(std::nearbyint(shell::Clamp(shell::SafeCDbl(text), limits.low, limits.high)));
}

QString motionFieldText(int field, const AxisData& axis)
{
    return QString::number(axis.*fieldAt(field).number);
}

QString motionFieldHint(int field, const AxisData& device, const AxisData& workspace)
{
    const MotionField& f = fieldAt(field);
    QString hint = QStringLiteral("Device value: %1  Limit: ").arg(device.*f.number);
    const std::int32_t limit = positionLimit(workspace.ResolverPoles);
    switch (f.range) {
    case Range::Position: return hint + QStringLiteral("%1 - %2").arg(-limit).arg(limit);
    case Range::Tolerance: return hint + QStringLiteral("0 - %1").arg(limit);
    case Range::Fixed: break;
    }
    return hint + QLatin1String(f.limit);
}

shell::CompareValue motionFieldCompareValue(int field, const AxisData& axis)
{
    return axis.*fieldAt(field).number;
}

QStringList shapeEntries()
{
    return {QStringLiteral("0 Standard"), QStringLiteral("1 S-Shape"), QStringLiteral("2 Bell-Shape"),
            QStringLiteral("3 Sin\u00B2-Shape")};
}

std::optional<int> shapeEntry(std::int32_t shape)
{
    if (shape < 0 || shape >= shapeEntries().size())
        return std::nullopt;
    return shape;
}

} // namespace korvane::axes
