/*
 * Handles the motion-control fields through one table that gives each field its AxisData member
 * and its kind of range. Storing, display and hints look the field up there by its page number, so
 * the table order must match the page. Position and tolerance limits are computed from the
 * resolver poles; the other limits are fixed in the table.
 */
#include "axes/motion_control_fields.h"

#include "shell/core/shared_procedures.h"

#include <array>
#include <cmath>
#include <limits>

namespace korvane::axes {

namespace {

using shell::AxisData;

enum class Range { Fixed, Position, Tolerance };

// In the order of the page's fields; each edits the workspace field of its
// sub-index of object 0x2011 + 0x10 * axis (1 to 0x0E, then 0x10).
struct MotionField {
    // A pointer to member, so one entry serves the workspace axis and the device image alike.
    std::int32_t AxisData::*number;
    Range range;
    double low;
    double high;
    const char* limit;   // the hint's text after "Limit: " for fixed ranges
};

// Indexed by the field number of the page.
const std::array<MotionField, MotionFieldCount> Fields{{
    {&AxisData::MotionControlMode, Range::Fixed, 0, 7, "0 - 7"},
    {&AxisData::Position, Range::Position, 0, 0, nullptr},
    {&AxisData::PositionToleranceWindow, Range::Tolerance, 0, 0, nullptr},
    // The hints of fields 3 and 4 name other ranges than the device takes;
    // they keep their texts and the fields keep their limits.
    {&AxisData::VelocityTorqueCom, Range::Fixed, -32767, 32767, "-32768 - +32767"},
    {&AxisData::TorqueLimit, Range::Fixed, 0, 1000, "0 - 127"},
    {&AxisData::Acceleration, Range::Fixed, 0, 10000, "0 - 10000"},
    {&AxisData::Deceleration, Range::Fixed, 0, 10000, "0 - 10000"},
    {&AxisData::PositionGain, Range::Fixed, 5, 1000, "5 - 1000"},
    {&AxisData::VariableProfSetPos, Range::Fixed, 0, 1, "0/1"},
    {&AxisData::ProfNum, Range::Fixed, 0, 3, "0 - 3"},
    {&AxisData::ProfVelocityScale, Range::Fixed, 0, 100, "0 - 100"},
    {&AxisData::ProfMinVelocityOutsideProf, Range::Fixed, 0, 255, "0 - 255"},
    {&AxisData::ProfDynCompTime, Range::Fixed, 0, 10000, "0 - 10000"},
    {&AxisData::FltShiftFact, Range::Fixed, 0, 7, "0 - 7"},
    {&AxisData::SwitchTime, Range::Fixed, 0, 10000, "0 - 10000"},
}};

// at() throws std::out_of_range for a field number outside the table, negative ones included.
const MotionField& fieldAt(int field)
{
    return Fields.at(static_cast<std::size_t>(field));
}

struct Limits {
    double low;
    double high;
};

// For position and tolerance the table's low and high are placeholders and are not used; the
// tolerance has the same upper limit as the position but starts at 0.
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
    // Integer division: 6 poles make 3 pairs and a limit of 715827882. With 0 or 1 pole there is
    // no pair, and the test below also prevents a division by zero.
    const std::int32_t polePairs = resolverPoles / 2;
    if (polePairs < 1)
        return std::numeric_limits<std::int32_t>::max();
    return std::numeric_limits<std::int32_t>::max() / polePairs;
}

void storeMotionField(int field, const QString& text, AxisData& axis)
{
    const MotionField& f = fieldAt(field);
    const Limits limits = limitsOf(f, axis);
    // Limited before the conversion, so a huge number cannot overflow the 32-bit value: 12000
    // typed as acceleration is stored as 10000. The limits are whole numbers, so rounding
    // afterwards cannot leave the range. In the default rounding mode a half goes to the even
    // neighbour, 2.5 to 2.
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
    // The limit uses the workspace's poles, as storeMotionField() does for a workspace axis, while
    // the value shown is the device's.
    const std::int32_t limit = positionLimit(workspace.ResolverPoles);
    switch (f.range) {
    case Range::Position: return hint + QStringLiteral("%1 - %2").arg(-limit).arg(limit);
    case Range::Tolerance: return hint + QStringLiteral("0 - %1").arg(limit);
    case Range::Fixed: break;
    }
    return hint + QLatin1String(f.limit);
}

QStringList shapeEntries()
{
    return {QStringLiteral("0 Standard"), QStringLiteral("1 S-Shape"), QStringLiteral("2 Bell-Shape"),
            QStringLiteral("3 Sin\u00B2-Shape")};
}

std::optional<int> shapeEntry(std::int32_t shape)
{
    // The stored number is also the list index, 0 to 3; a 4 or a negative number gives no entry.
    if (shape < 0 || shape >= shapeEntries().size())
        return std::nullopt;
    return shape;
}

} // namespace korvane::axes
