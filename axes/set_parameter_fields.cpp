/*
 * Looks each field up in one table by its page number, and lets the entry's kind decide how a text
 * is limited and stored, shown again and described in the hint. Values go straight into the axis
 * record through member pointers, so no copy has to be kept in step. Two fields depend on others
 * in the same record: field 4 takes its upper limit from MaxMotorVelocity and field 16 its divisor
 * from ResolverPoles. When several fields are stored in a row, those two values must come first.
 */
#include "axes/set_parameter_fields.h"

#include "shell/core/shared_procedures.h"

#include <array>
#include <cmath>

namespace korvane::axes {

namespace {

using shell::AxisData;

enum class Kind {
    Text,
    Number,
    UpToMaxVelocity,   // field 4: 0 to the workspace's MaxMotorVelocity
    EvenPoles,         // field 15: 0 to 8, made even
    MotorPoles,        // field 16: motor poles / resolver poles, 1 to 4
    Percent,           // fields 21, 22: percent in, tenths of a percent stored
};

// Exactly one of the two member pointers is set: text for Kind::Text, number for the other kinds.
// Check the kind before following either, since the other one is null. The limit string is only
// shown, while low and high do the limiting, so change them together.
struct SetField {
    std::uint8_t sub;
    Kind kind;
    QString AxisData::*text;
    std::int32_t AxisData::*number;
    double low;
    double high;
    const char* limit;
};

constexpr SetField text(std::uint8_t sub, QString AxisData::*field)
{
    return {sub, Kind::Text, field, nullptr, 0, 0, "  Limit: String 255"};
}

// UpToMaxVelocity ignores low and high, as its range comes from the record when the value is
// stored.
constexpr SetField number(std::uint8_t sub, std::int32_t AxisData::*field, double low, double high,
                          const char* limit, Kind kind = Kind::Number)
{
    return {sub, kind, nullptr, field, low, high, limit};
}

// Indexed by the field number of the page.
const std::array<SetField, SetFieldCount> Fields{{
    text(0x01, &AxisData::Desc),
    text(0x02, &AxisData::PowerSectionDriveType),
    text(0x03, &AxisData::MotorType),
    number(0x04, &AxisData::MaxMotorVelocity, 0, 30000, "  Limit: 0 - 30000"),
    number(0x05, &AxisData::ErrorMotorVelocity, 0, 0, "  Limit: 0 - ", Kind::UpToMaxVelocity),
    number(0x06, &AxisData::DSPComRampUp, -3000, 3000, "  Limit: -3000[rpm/0.1s] - 3000[rpm/111us]"),
    number(0x07, &AxisData::DSPComRampDown, -3000, 3000, "  Limit: -3000[rpm/0.1s] - 3000[rpm/111us]"),
    number(0x08, &AxisData::MotorTorqueLimit, 0, 100, "  Limit: 0 - 100"),
    number(0x09, &AxisData::MotorTorquePeakLimit, -100, 100, "  Limit: -100 - 100"),
    number(0x0A, &AxisData::VelocityFilterKF1, 0, 30, "  Limit: 0 - 30"),
    number(0x0B, &AxisData::VelocityFilterKF2, 0, 30, "  Limit: 0 - 30"),
    number(0x0C, &AxisData::VelocityControlPGain, 0, 30, "  Limit: 0 - 30"),
    number(0x0D, &AxisData::VelocityControlIGain, 0, 30, "  Limit: 0 - 30"),
    number(0x0E, &AxisData::CurrentControlGain, 0, 3, "  Limit: 0 - 3"),
    number(0x0F, &AxisData::ResolverAngleOffset, -32768, 32767, "  Limit: -32768 - 32767"),
    number(0x10, &AxisData::ResolverPoles, 0, 8, "  Limit: 2 / 4 / 6 / 8", Kind::EvenPoles),
    number(0x11, &AxisData::MotorPolesToResolverPoles, 1, 4, "  Limit: 1 - 4", Kind::MotorPoles),
    number(0x12, &AxisData::MaxResolverResolution, 0, 3, "  Limit: 0 - 3 ( 10/12/14/16Bit)"),
    number(0x13, &AxisData::SimulatedEncoderOutput, 0, 7, "  Limit: 0 - 7 (128, 256..16384)"),
    number(0x14, &AxisData::MotorTurnDirection, 0, 1, "  Limit: 0 - 1 (clockwise / counter clockwise)"),
    number(0x15, &AxisData::VelocityTorqueMode, 0, 1, "  Limit: 0 - 1 (velociyt / torque)"),
    number(0x16, &AxisData::DriveLLScaleFactor, 60, 200, "  Limit: 60 - 200 [%]", Kind::Percent),
    number(0x17, &AxisData::MotorLLScaleFactor, 60, 200, "  Limit: 60 - 200 [%]", Kind::Percent),
    number(0x18, &AxisData::BrakeReleaseOpenTime, 0, 1000, "  Limit: 0(default) - 1000 [ms]"),
    number(0x19, &AxisData::BrakeNominalActivationTime, 0, 1000, "  Limit: 0(default) - 1000 [ms]"),
    number(0x1A, &AxisData::BrakeMaximalActivationTime, 0, 1000, "  Limit: 0(default) - 1000 [ms]"),
    number(0x1B, &AxisData::VelocityControlPGainOff, 0, 30, "  Limit: 0 - 30"),
    number(0x1C, &AxisData::VelocityControlIGainOff, 0, 30, "  Limit: 0 - 30"),
}};

const SetField& fieldAt(int field)
{
    // A negative number turns into a huge index in the cast, so at() throws std::out_of_range for
    // it just as for one past the end.
    return Fields.at(static_cast<std::size_t>(field));
}

// Rounded to the nearest, halves to even, as every field stores.
std::int32_t rounded(double value)
{
    // Callers limit the value first, because casting a double outside 32 bits is undefined.
    return static_cast<std::int32_t>(std::nearbyint(value));
}

// The field's value as the display routine shows it.
QString shown(const SetField& f, std::int32_t value)
{
    // A stored 1255 shows as 125.5.
    if (f.kind == Kind::Percent)
        return QString::number(value / 10.0, 'f', 1);
    return QString::number(value);
}

} // namespace

std::uint8_t setFieldSub(int field)
{
    return fieldAt(field).sub;
}

void storeSetField(int field, const QString& text, AxisData& axis)
{
    const SetField& f = fieldAt(field);
    if (f.kind == Kind::Text) {
        axis.*f.text = text;
        return;
    }
    const double typed = shell::SafeCDbl(text);
    std::int32_t& stored = axis.*f.number;
    switch (f.kind) {
    case Kind::UpToMaxVelocity:
        // Limited by the maximum as it stands now; storing a lower maximum later does not pull
        // this value down.
        stored = rounded(shell::Clamp(typed, 0.0, static_cast<double>(axis.MaxMotorVelocity)));
        return;
    case Kind::EvenPoles:
        // Halving, rounding and doubling gives an even count: 5 becomes 2.5, then 2, then 4, while
        // 7 becomes 3.5, then 4, then 8.
        stored = rounded(shell::Clamp(typed, f.low, f.high) / 2) * 2;
        return;
    case Kind::MotorPoles:
        // No ratio to a resolver without poles: the stored ratio stays.
        if (axis.ResolverPoles == 0)
            return;
        // 6 motor poles on 2 resolver poles store the ratio 3. The limit applies to the ratio and
        // not to the typed poles, so 12 on 2 gives 6, is cut to 4 and shows as 8 poles.
        stored = rounded(shell::Clamp(typed / axis.ResolverPoles, f.low, f.high));
        return;
    case Kind::Percent:
        // The limits are in percent, so they apply before the scaling: 100.5 stores 1005, and 250
        // stores 2000.
        stored = rounded(shell::Clamp(typed, f.low, f.high) * 10);
        return;
    default:
        stored = rounded(shell::Clamp(typed, f.low, f.high));
        return;
    }
}

QString setFieldText(int field, const AxisData& axis)
{
    const SetField& f = fieldAt(field);
    if (f.kind == Kind::Text)
        return axis.*f.text;
    // Rebuilds the poles from the ratio, in 64 bits so that the product of two 32-bit values
    // cannot overflow. With ResolverPoles at 0 this shows 0, whatever ratio is stored.
    if (f.kind == Kind::MotorPoles)
        return QString::number(static_cast<std::int64_t>(axis.ResolverPoles) * axis.MotorPolesToResolverPoles);
    return shown(f, axis.*f.number);
}

QString setFieldHint(int field, const AxisData& device, const AxisData& workspace)
{
    const SetField& f = fieldAt(field);
    QString hint = QStringLiteral("Device value: ");
    if (f.kind == Kind::Text)
        hint += device.*f.text;
    else
        hint += shown(f, device.*f.number);   // field 16: the device's stored ratio
    hint += QLatin1String(f.limit);
    // This field's limit text ends after the dash, and the number added here completes it.
    if (f.kind == Kind::UpToMaxVelocity)
        hint += QString::number(workspace.MaxMotorVelocity);
    return hint;
}

QString rampUnitText(std::int32_t value)
{
    // The sign selects the unit, and 0 counts as positive.
    return value >= 0 ? QStringLiteral("[rpm/111us]") : QStringLiteral("[rpm/0.1s]");
}

} // namespace korvane::axes
