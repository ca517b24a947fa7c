// The motion-control fields of the axis window: the position limit from the
// resolver poles, what a typed text stores, the hints and the shape list.

#include "axes/motion_control_fields.h"

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using axes::motionFieldHint;
using axes::storeMotionField;
using shell::AxisData;

// Only the poles are set, because the position limits are derived from them.
AxisData axisWithPoles(std::int32_t resolverPoles)
{
    AxisData a;
    a.ResolverPoles = resolverPoles;
    return a;
}

// The limit is 2147483647 divided by the whole number of pole pairs, rounded down. Three poles
// count as one pair and keep the full range; six are three pairs and give 715827882. One pole
// makes no pair, so dividing by it has to be avoided.
TEST(MotionControlFields, PositionLimitFollowsThePolePairs)
{
    const struct {
        std::int32_t poles;
        std::int32_t limit;
    } cases[] = {
        {2, 2147483647}, {3, 2147483647}, {4, 1073741823}, {6, 715827882}, {8, 536870911},
        // No pole pair: the full range instead of a limit of 0.
        {1, 2147483647}, {0, 2147483647}, {-4, 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(axes::positionLimit(c.poles), c.limit) << c.poles << " poles";
}

// Most rows type just past a limit or far beyond it and expect the limit itself. Fields 1 and 2
// share the bound derived from the poles, but field 2 starts at 0 instead of the negative bound.
// An empty text in field 7 ends at its lower limit 5, and "2.5" becomes 2 because halves go to the
// even number.
TEST(MotionControlFields, TypedTextIsStoredWithinTheFieldsLimits)
{
    const struct {
        std::int32_t poles;
        int field;
        const char* text;
        std::int32_t AxisData::*member;
        std::int32_t stored;
    } cases[] = {
        {4, 0, "8", &AxisData::MotionControlMode, 7},
        {4, 1, "1100000000", &AxisData::Position, 1073741823},
        {4, 1, "-1100000000", &AxisData::Position, -1073741823},
        {8, 1, "600000000", &AxisData::Position, 536870911},
        {0, 1, "123456", &AxisData::Position, 123456},   // no pole pair: the full range
        {0, 2, "100", &AxisData::PositionToleranceWindow, 100},
        {4, 2, "-1", &AxisData::PositionToleranceWindow, 0},
        {8, 2, "536870912", &AxisData::PositionToleranceWindow, 536870911},
        {4, 3, "-40000", &AxisData::VelocityTorqueCom, -32767},
        {4, 4, "500", &AxisData::TorqueLimit, 500},   // above its hint's 127
        {4, 4, "1001", &AxisData::TorqueLimit, 1000},
        {4, 5, "10001", &AxisData::Acceleration, 10000},
        {4, 6, "-3", &AxisData::Deceleration, 0},
        {4, 7, "3", &AxisData::PositionGain, 5},
        {4, 7, "", &AxisData::PositionGain, 5},
        {4, 8, "2", &AxisData::VariableProfSetPos, 1},
        {4, 9, "2", &AxisData::ProfNum, 2},
        {4, 10, "101", &AxisData::ProfVelocityScale, 100},
        {4, 11, "256", &AxisData::ProfMinVelocityOutsideProf, 255},
        {4, 12, "2.5", &AxisData::ProfDynCompTime, 2},
        {4, 13, "9", &AxisData::FltShiftFact, 7},
        {4, 14, "20000", &AxisData::SwitchTime, 10000},
    };
    // Each row starts from a new axis, so a value stored by one row cannot satisfy or limit
    // another.
    for (const auto& c : cases) {
        AxisData axis = axisWithPoles(c.poles);
        storeMotionField(c.field, QString::fromLatin1(c.text), axis);
        EXPECT_EQ(axis.*c.member, c.stored) << "field " << c.field << " \"" << c.text << "\", " << c.poles << " poles";
        // These fields are shown in the same units as they are stored, so the text is simply the
        // decimal form of the stored number.
        EXPECT_EQ(axes::motionFieldText(c.field, axis), QString::number(c.stored)) << "field " << c.field;
    }
}

// The two halves of a hint have different sources: the value comes from the device image, while
// the position limits come from the poles of the axis passed as the third argument. The device
// here has no poles set for the test, so taking its limits instead would be noticed with four
// poles: 1073741823 is expected.
TEST(MotionControlFields, HintsShowTheDeviceValueAndTheLimits)
{
    AxisData device;
    device.Position = -77;
    device.TorqueLimit = 500;
    device.SwitchTime = 12;
    const struct {
        std::int32_t poles;
        int field;
        const char* hint;
    } cases[] = {
        {4, 0, "Device value: 0  Limit: 0 - 7"},
        {4, 1, "Device value: -77  Limit: -1073741823 - 1073741823"},
        {2, 2, "Device value: 0  Limit: 0 - 2147483647"},
        {0, 2, "Device value: 0  Limit: 0 - 2147483647"},
        {4, 3, "Device value: 0  Limit: -32768 - +32767"},
        {4, 4, "Device value: 500  Limit: 0 - 127"},
        {4, 7, "Device value: 0  Limit: 5 - 1000"},
        {4, 8, "Device value: 0  Limit: 0/1"},
        {4, 9, "Device value: 0  Limit: 0 - 3"},
        {4, 10, "Device value: 0  Limit: 0 - 100"},
        {4, 11, "Device value: 0  Limit: 0 - 255"},
        {4, 13, "Device value: 0  Limit: 0 - 7"},
        {4, 14, "Device value: 12  Limit: 0 - 10000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(motionFieldHint(c.field, device, axisWithPoles(c.poles)), QString::fromLatin1(c.hint))
            << "field " << c.field;
}

TEST(MotionControlFields, ShapeListHoldsFourShapes)
{
    // The third shape's superscript two is outside ASCII, so that entry is built from UTF-8
    // explicitly.
    EXPECT_EQ(axes::shapeEntries(),
              QStringList({"0 Standard", "1 S-Shape", "2 Bell-Shape", QString::fromUtf8("3 Sin\u00B2-Shape")}));
    EXPECT_EQ(axes::shapeEntry(2), 2);
    // An empty result keeps a shape outside 0 to 3 apart from entry 0, which is a valid choice of
    // its own.
    EXPECT_EQ(axes::shapeEntry(5), std::nullopt);
    EXPECT_EQ(axes::shapeEntry(-1), std::nullopt);
}

} // namespace
} // namespace korvane::test
