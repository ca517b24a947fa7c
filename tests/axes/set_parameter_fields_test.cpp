// The set-parameter fields of the axis window: what a typed text stores, what
// a stored value shows, and the hints.

#include "axes/set_parameter_fields.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane::test {
namespace {

using axes::setFieldHint;
using axes::setFieldText;
using axes::storeSetField;
using shell::AxisData;

// Gives a test the numbers that other fields lean on: the maximum velocity caps field 4, and the
// resolver poles convert between motor poles and the stored ratio. With the ratio of 2 set here, 4
// resolver poles make 8 motor poles.
AxisData axisWithPoles(std::int32_t resolverPoles, std::int32_t maxVelocity = 3000)
{
    AxisData a;
    a.ResolverPoles = resolverPoles;
    a.MaxMotorVelocity = maxVelocity;
    a.MotorPolesToResolverPoles = 2;
    return a;
}

// Numbers outside a field's limits are moved to the nearest limit, and text that is no number
// counts as 0 before the limits apply. That is why an empty field 21 stores 600, its minimum of 60
// percent in tenths. Resolver poles are halved, rounded to even and doubled: 3 gives 1.5, then 2,
// then 4, while 5 gives 2.5, then 2, and also 4. Motor poles are divided by the resolver poles and
// kept within 1 to 4: 20 over 4 is 5 and stores 4, 2 over 4 is 0.5 and stores 1.
TEST(SetParameterFields, TypedTextIsStoredWithinTheFieldsLimits)
{
    const struct {
        int field;
        const char* text;
        // A pointer to member lets one loop check a different member for each row.
        std::int32_t AxisData::*member;
        std::int32_t stored;
    } cases[] = {
        {3, "40000", &AxisData::MaxMotorVelocity, 30000},
        {3, "-5", &AxisData::MaxMotorVelocity, 0},
        {3, "12.5", &AxisData::MaxMotorVelocity, 12},   // halves to even
        {3, "13.5", &AxisData::MaxMotorVelocity, 14},
        {4, "3500", &AxisData::ErrorMotorVelocity, 3000},   // up to the workspace's maximum velocity
        {4, "2500", &AxisData::ErrorMotorVelocity, 2500},
        {5, "-10", &AxisData::DSPComRampUp, -10},
        {5, "-4000", &AxisData::DSPComRampUp, -3000},
        {6, "3001", &AxisData::DSPComRampDown, 3000},
        {7, "", &AxisData::MotorTorqueLimit, 0},
        {7, "abc", &AxisData::MotorTorqueLimit, 0},
        {8, "-101", &AxisData::MotorTorquePeakLimit, -100},
        {9, "31", &AxisData::VelocityFilterKF1, 30},
        {10, "-1", &AxisData::VelocityFilterKF2, 0},
        {11, "30", &AxisData::VelocityControlPGain, 30},
        {12, "99", &AxisData::VelocityControlIGain, 30},
        {13, "4", &AxisData::CurrentControlGain, 3},
        {14, "40000", &AxisData::ResolverAngleOffset, 32767},
        {14, "-40000", &AxisData::ResolverAngleOffset, -32768},
        {15, "1", &AxisData::ResolverPoles, 0},   // made even
        {15, "3", &AxisData::ResolverPoles, 4},
        {15, "5", &AxisData::ResolverPoles, 4},
        {15, "7", &AxisData::ResolverPoles, 8},
        {15, "12", &AxisData::ResolverPoles, 8},
        {16, "8", &AxisData::MotorPolesToResolverPoles, 2},   // motor poles over the 4 resolver poles
        {16, "20", &AxisData::MotorPolesToResolverPoles, 4},
        {16, "2", &AxisData::MotorPolesToResolverPoles, 1},
        {17, "4", &AxisData::MaxResolverResolution, 3},
        {18, "8", &AxisData::SimulatedEncoderOutput, 7},
        {19, "2", &AxisData::MotorTurnDirection, 1},
        {20, "-1", &AxisData::VelocityTorqueMode, 0},
        {21, "75.5", &AxisData::DriveLLScaleFactor, 755},
        {21, "", &AxisData::DriveLLScaleFactor, 600},
        {22, "250", &AxisData::MotorLLScaleFactor, 2000},
        {23, "1001", &AxisData::BrakeReleaseOpenTime, 1000},
        {24, "-1", &AxisData::BrakeNominalActivationTime, 0},
        {25, "500", &AxisData::BrakeMaximalActivationTime, 500},
        {26, "31", &AxisData::VelocityControlPGainOff, 30},
        {27, "7", &AxisData::VelocityControlIGainOff, 7},
    };
    for (const auto& c : cases) {
        // A fresh axis per row keeps an earlier store from moving a later limit. On a shared one,
        // the 14 stored by the last row of field 3 would cap field 4 at 14 instead of 3000.
        AxisData axis = axisWithPoles(4);
        storeSetField(c.field, QString::fromLatin1(c.text), axis);
        EXPECT_EQ(axis.*c.member, c.stored) << "field " << c.field << " \"" << c.text << "\"";
    }
}

TEST(SetParameterFields, TextFieldsStoreTheTextAndMotorPolesNeedResolverPoles)
{
    const struct {
        int field;
        QString AxisData::*member;
    } texts[] = {{0, &AxisData::Desc}, {1, &AxisData::PowerSectionDriveType}, {2, &AxisData::MotorType}};
    for (const auto& t : texts) {
        AxisData axis;
        // The trailing space must survive, as text fields are stored untrimmed.
        storeSetField(t.field, QStringLiteral("Spindle 7 "), axis);
        EXPECT_EQ(axis.*t.member, QStringLiteral("Spindle 7 "));
    }

    AxisData noResolver = axisWithPoles(0);
    // A value other than the helper's 2 and other than any result of the store shows that the
    // member was left alone. Zero resolver poles leave nothing to divide by, so the text is
    // ignored and the field shows 0.
    noResolver.MotorPolesToResolverPoles = 3;
    storeSetField(16, QStringLiteral("8"), noResolver);
    EXPECT_EQ(noResolver.MotorPolesToResolverPoles, 3) << "no ratio without resolver poles";
    EXPECT_EQ(setFieldText(16, noResolver), QStringLiteral("0"));
}

// The text is the inverse of storing: tenths come back with one decimal, 755 as 75.5, and the
// ratio is multiplied by the resolver poles, 2 times 4 giving 8.
TEST(SetParameterFields, StoredValuesAreShownInTheFieldsFormat)
{
    AxisData axis = axisWithPoles(4);
    axis.MotorPolesToResolverPoles = 2;
    axis.DriveLLScaleFactor = 755;
    axis.MotorLLScaleFactor = 1000;
    axis.BrakeReleaseOpenTime = 250;
    axis.ResolverAngleOffset = -1234;
    axis.Desc = QStringLiteral("Z axis");
    const struct {
        int field;
        const char* text;
    } cases[] = {{0, "Z axis"}, {3, "3000"}, {14, "-1234"}, {15, "4"}, {16, "8"},
                 {21, "75.5"},  {22, "100.0"}, {23, "250"}};
    for (const auto& c : cases)
        EXPECT_EQ(setFieldText(c.field, axis), QString::fromLatin1(c.text)) << "field " << c.field;

    // Showing a value that lies outside the limits and storing the text again brings it inside.
    axis.MotorPolesToResolverPoles = 5;
    // The ratio 5 shows as 20 motor poles; storing 20 gives 5 again, which is then cut to 4.
    storeSetField(16, setFieldText(16, axis), axis);
    EXPECT_EQ(axis.MotorPolesToResolverPoles, 4);
    // An odd count is not shown corrected; only storing it makes it even, here 3 to 4.
    axis.ResolverPoles = 3;
    storeSetField(15, setFieldText(15, axis), axis);
    EXPECT_EQ(axis.ResolverPoles, 4);
}

// The value part comes from the device and the limit part from the workspace. Field 4 proves it:
// its limit is the workspace's 2800, although the device's own maximum is 3000. The ramp limits
// stay at 3000 either way.
TEST(SetParameterFields, HintsShowTheDeviceValueAndTheLimits)
{
    AxisData device = axisWithPoles(4);
    device.ErrorMotorVelocity = 1500;
    device.MotorPolesToResolverPoles = 3;
    device.DriveLLScaleFactor = 755;
    device.MotorType = QStringLiteral("MT-3000");
    device.VelocityControlIGainOff = 4;
    // Poles and maximum velocity differ from the device's, so a hint that took a number from the
    // wrong axis would fail.
    const AxisData workspace = axisWithPoles(2, 2800);
    const struct {
        int field;
        const char* hint;
    } cases[] = {
        {2, "Device value: MT-3000  Limit: String 255"},
        {3, "Device value: 3000  Limit: 0 - 30000"},
        {4, "Device value: 1500  Limit: 0 - 2800"},
        {5, "Device value: 0  Limit: -3000[rpm/0.1s] - 3000[rpm/111us]"},
        {8, "Device value: 0  Limit: -100 - 100"},
        {14, "Device value: 0  Limit: -32768 - 32767"},
        {15, "Device value: 4  Limit: 2 / 4 / 6 / 8"},
        {16, "Device value: 3  Limit: 1 - 4"},   // the stored ratio
        {17, "Device value: 0  Limit: 0 - 3 ( 10/12/14/16Bit)"},
        {18, "Device value: 0  Limit: 0 - 7 (128, 256..16384)"},
        {19, "Device value: 0  Limit: 0 - 1 (clockwise / counter clockwise)"},
        {20, "Device value: 0  Limit: 0 - 1 (velociyt / torque)"},
        {21, "Device value: 75.5  Limit: 60 - 200 [%]"},
        {25, "Device value: 0  Limit: 0(default) - 1000 [ms]"},
        {27, "Device value: 4  Limit: 0 - 30"},
    };
    // The match is exact, down to the two spaces before the word Limit.
    for (const auto& c : cases)
        EXPECT_EQ(setFieldHint(c.field, device, workspace), QString::fromLatin1(c.hint)) << "field " << c.field;
}

// Zero counts as positive. The hint of field 5 uses the same pair, one unit at each end of its
// range.
TEST(SetParameterFields, RampUnitsFollowTheSign)
{
    EXPECT_EQ(axes::rampUnitText(0), QStringLiteral("[rpm/111us]"));
    EXPECT_EQ(axes::rampUnitText(10), QStringLiteral("[rpm/111us]"));
    EXPECT_EQ(axes::rampUnitText(-10), QStringLiteral("[rpm/0.1s]"));
}

TEST(SetParameterFields, EachFieldEditsItsOwnSubIndex)
{
    // Fields count from 0 and sub-indexes from 1, so field 0 maps to 0x01 and field 27 to 0x1C.
    // The array is sized by SetFieldCount: with a smaller count this list no longer compiles, and
    // with a larger one the added entries are 0 until they are filled in.
    const std::uint8_t subs[axes::SetFieldCount] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
                                                    0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14,
                                                    0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C};
    for (int field = 0; field < axes::SetFieldCount; ++field)
        EXPECT_EQ(axes::setFieldSub(field), subs[field]) << "field " << field;
}

} // namespace
} // namespace korvane::test
