// The parameter fields' colours: differences to the device image, and the
// fields a module with fewer entries lacks.

#include "axes/field_colors.h"

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using shell::ButtonFaceColor;
using shell::DiffColor;
using shell::WindowBackgroundColor;

// Builds a device image in which only the entry counts are set; the other members keep their
// defaults and so equal those of a default workspace.
shell::AxisData deviceWith(std::int32_t setEntries, std::int32_t motionEntries)
{
    shell::AxisData a;
    a.NumOfSetEntries = setEntries;
    a.NumOfMotionCtrlEntries = motionEntries;
    return a;
}

// Field n of the set page needs n + 1 entries. Each half varies one count while the other stays at
// its full value, 28 or 16, so greying on one page cannot come from the other page's count.
TEST(FieldColors, FieldsTheDeviceLacksAreGreyedWhileOnline)
{
    const struct {
        std::int32_t setEntries;
        bool field26;
        bool field27;
    } setVariants[] = {{26, true, true}, {27, false, true}, {28, false, false}};
    for (const auto& v : setVariants) {
        const auto colors = axes::axisFieldColors(true, {}, deviceWith(v.setEntries, 16));
        EXPECT_EQ(colors.set[26] == ButtonFaceColor, v.field26) << v.setEntries << " set entries";
        EXPECT_EQ(colors.set[27] == ButtonFaceColor, v.field27) << v.setEntries << " set entries";
        // Fields 0 to 25 exist even with 26 entries, and the default workspace equals the device
        // there, so neither grey nor a difference mark may appear.
        for (int field = 0; field < 26; ++field)
            EXPECT_EQ(colors.set[static_cast<std::size_t>(field)], WindowBackgroundColor) << "field " << field;
    }

    // The shape takes the fifteenth motion entry, between field 13 (the fourteenth) and field 14
    // (the sixteenth). With 15 entries the shape is therefore available while field 14 is still
    // greyed.
    const struct {
        std::int32_t motionEntries;
        bool field13;
        bool shape;
        bool field14;
    } motionVariants[] = {{13, true, true, true}, {14, false, true, true}, {15, false, false, true},
                          {16, false, false, false}};
    for (const auto& v : motionVariants) {
        const auto colors = axes::axisFieldColors(true, {}, deviceWith(28, v.motionEntries));
        EXPECT_EQ(colors.motion[13] == ButtonFaceColor, v.field13) << v.motionEntries << " motion entries";
        EXPECT_EQ(colors.shape == ButtonFaceColor, v.shape) << v.motionEntries << " motion entries";
        EXPECT_EQ(colors.motion[14] == ButtonFaceColor, v.field14) << v.motionEntries << " motion entries";
        for (int field = 0; field < 13; ++field)
            EXPECT_EQ(colors.motion[static_cast<std::size_t>(field)], WindowBackgroundColor) << "field " << field;
    }

    // Offline nothing is greyed and nothing differs.
    const auto offline = axes::axisFieldColors(false, {}, deviceWith(26, 13));
    // The counts 26 and 13 would grey all three of these while online, so the normal colour here
    // is due to the offline state alone.
    EXPECT_EQ(offline.set[26], WindowBackgroundColor);
    EXPECT_EQ(offline.motion[14], WindowBackgroundColor);
    EXPECT_EQ(offline.shape, WindowBackgroundColor);
}

TEST(FieldColors, DifferencesToTheDeviceImageAreMarked)
{
    shell::AxisData device = deviceWith(28, 16);
    device.ResolverPoles = 4;
    device.MotorPolesToResolverPoles = 2;
    // Starting from a copy of the device makes the assignments below the only differences, so an
    // untouched field such as set 3 or motion 0 has to stay unmarked.
    shell::AxisData workspace = device;
    workspace.MotorType = QStringLiteral("MT-4500");
    workspace.ResolverPoles = 2;             // the motor poles shown are 4 on both sides...
    workspace.MotorPolesToResolverPoles = 2; // ...but the ratio is what is compared: equal
    workspace.VelocityControlIGainOff = 3;
    workspace.SwitchTime = 7;
    workspace.Shape = 2;

    const auto colors = axes::axisFieldColors(true, workspace, device);
    EXPECT_EQ(colors.set[2], DiffColor);
    EXPECT_EQ(colors.set[15], DiffColor);
    EXPECT_EQ(colors.set[16], WindowBackgroundColor);
    EXPECT_EQ(colors.set[27], DiffColor);
    EXPECT_EQ(colors.set[3], WindowBackgroundColor);
    EXPECT_EQ(colors.motion[14], DiffColor);
    EXPECT_EQ(colors.motion[0], WindowBackgroundColor);
    EXPECT_EQ(colors.shape, DiffColor);

    // A field the device lacks is greyed whatever the values.
    device.NumOfSetEntries = 27;
    // The workspace value 3 still differs from the device, but 27 entries end at field 26, so grey
    // wins over the difference colour.
    EXPECT_EQ(axes::axisFieldColors(true, workspace, device).set[27], ButtonFaceColor);
}

} // namespace
} // namespace korvane::test
