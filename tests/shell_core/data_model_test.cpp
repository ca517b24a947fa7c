/*
 * Checks the basic data types and the process-wide state: the byte layout of a profile point, the
 * splitting of version texts, the growable list, the narrowing of numbers and the copies between
 * workspace and device image. The first tests work on local values. Those on ProgramStateTest
 * share the one state behind shared() and model(), so the fixture resets it before and after each
 * test. The copy test also fills fields that are not copied, to show that they stay behind.
 */
#include <cstddef>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "shell/core/parameter_map.h"
#include "shell/core/program_state.h"
#include "shell/core/value_fit.h"
#include "shell/core/workspace_data.h"

namespace korvane::shell {
namespace {

TEST(ProfilePointTest, IsTwelveLittleEndianBytesWithoutGaps)
{
    EXPECT_EQ(offsetof(ProfilePoint, Position), 0u);
    EXPECT_EQ(offsetof(ProfilePoint, Velocity), 4u);
    EXPECT_EQ(offsetof(ProfilePoint, Acceleration), 6u);
    EXPECT_EQ(offsetof(ProfilePoint, Torque), 8u);
    EXPECT_EQ(offsetof(ProfilePoint, Time), 10u);
    // Read with the low byte first: 00 00 01 00 is 0x00010000 or 65536, FF FF is -1, 00 80 is
    // 0x8000 or -32768 as a signed 16-bit number, and 10 00 is 16.
    const unsigned char bytes[12] = {0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x80, 0x10, 0x00};
    ProfilePoint point;
    std::memcpy(&point, bytes, sizeof bytes);
    EXPECT_EQ(point.Position, 65536);
    EXPECT_EQ(point.Velocity, -1);
    EXPECT_EQ(point.Acceleration, 2);
    EXPECT_EQ(point.Torque, -32768);
    EXPECT_EQ(point.Time, 16);
}

// The text is split at its last dot: "1.23.45" gives 1.23 and 45. With fewer than two dots the
// whole text goes into second and first is not touched. Each part is read as far as it is a
// number, so "V1.2" gives 0 and "7x" gives 7.
TEST(ParseVersionTest, Table)
{
    struct Case {
        const char* text;
        double first;
        double second;
    };
    // first starts at 99 so that "left unchanged" shows.
    const Case cases[] = {
        {"1.2.3", 1.2, 3},
        {"1.23.45", 1.23, 45},
        {"V1.2.3", 0, 3},
        {"12", 99, 12},
        {"1.23", 99, 1.23},
        {"", 99, 0},
        {" 2.5.7x", 2.5, 7},
    };
    for (const Case& c : cases) {
        VersionPair pair{99, 99};
        ParseVersion(pair, c.text);
        EXPECT_DOUBLE_EQ(pair.first, c.first) << c.text;
        EXPECT_DOUBLE_EQ(pair.second, c.second) << c.text;
    }
}

// The list holds one element more than count() tells, so the position just past the end can be
// read: with one entry, list[1] is the cleared spare.
TEST(GrowableListTest, KeepsOneSpareElement)
{
    UserParList list;
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.elementCount(), 1);

    UserPar entry;
    entry.Name = "first";
    list.append(entry);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.elementCount(), 2);
    EXPECT_EQ(list[0].Name, "first");
    EXPECT_EQ(list[1], UserPar{});

    list.resize(3);   // keeps what it held
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list[0].Name, "first");

    list.renew(2);   // everything cleared
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list[0], UserPar{});

    list[0].Name = "kept";
    // Emptying sets only the count to 0. Position 0 becomes the spare and still holds its old
    // content, so whoever needs a blank entry has to use renew.
    list.empty();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list[0].Name, "kept");   // the element at position 0 stays

    // Position 2 lies beyond the spare element, so the access throws.
    EXPECT_THROW(list[2], std::out_of_range);
    EXPECT_THROW(list.resize(-1), std::out_of_range);
}

// Rounding comes before the range check's verdict, and a value outside the target type throws
// instead of being clipped or wrapped. The edges count: -2147483648 still fits 32 bits, 2147483648
// is one too many. NaN fits no integer and throws too.
TEST(ValueFitTest, NarrowsOrFails)
{
    EXPECT_EQ(fitInteger<std::uint8_t>(255.0), 255);
    EXPECT_EQ(fitInteger<std::uint8_t>(254.5), 254);   // halves to even
    EXPECT_EQ(fitInteger<std::uint8_t>(253.5), 254);
    EXPECT_EQ(fitInteger<std::int32_t>(-2147483648.0), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(fitInteger<std::int16_t>(-2.5), -2);
    EXPECT_THROW(fitInteger<std::uint8_t>(256.0), ValueRangeError);
    EXPECT_THROW(fitInteger<std::uint8_t>(-1.0), ValueRangeError);
    EXPECT_THROW(fitInteger<std::int32_t>(2147483648.0), ValueRangeError);
    EXPECT_THROW(fitInteger<std::int16_t>(40000.0), ValueRangeError);
    EXPECT_THROW(fitInteger<std::int32_t>(std::numeric_limits<double>::quiet_NaN()), ValueRangeError);
    EXPECT_EQ(fitInteger<std::uint8_t>(200), 200);
    EXPECT_THROW(fitInteger<std::uint8_t>(-3), ValueRangeError);
    EXPECT_THROW(fitInteger<std::int16_t>(70000LL), ValueRangeError);
}

class ProgramStateTest : public ::testing::Test {
protected:
    void SetUp() override { resetProgramState(); }
    void TearDown() override { resetProgramState(); }
};

TEST_F(ProgramStateTest, ResetGivesAFreshProcessState)
{
    shared().Online = true;
    shared().WorkspaceChanged = true;
    model().WorkspaceComm.NodeID = 5;
    model().UserParActual.resize(4);
    resetProgramState();
    EXPECT_FALSE(shared().Online);
    EXPECT_FALSE(shared().WorkspaceChanged);
    // 255 and the true TransferStop below are starting values other than zero, so setting the
    // state to all zeros would not be a valid reset.
    EXPECT_EQ(shared().NodeState, 255);
    EXPECT_TRUE(shared().TransferStop);
    EXPECT_EQ(model().WorkspaceComm.NodeID, 0);
    EXPECT_EQ(model().UserParActual.count(), 0);
}

// The indexes stand on both sides of each limit: TransmitPdo 3 is copied and 4 is not, AnalogOut 5
// but not 6, axis 2 but not 3. Within a copied element single fields still stay behind, such as
// the entry counts and the profile points.
TEST_F(ProgramStateTest, CopiesCarryTheirFieldSetOnly)
{
    ModelData& m = model();
    m.WorkspaceComm.DeviceName = "Pump";
    m.WorkspaceComm.NodeID = 7;
    m.WorkspaceComm.NumOfRxPdos = 4;
    m.WorkspaceComm.TransmitPdo[3].CMSpriorityGroup = 9;
    m.WorkspaceComm.TransmitPdo[4].CMSpriorityGroup = 1;
    m.WorkspaceModul.AnalogOut[5].Gain = 3;
    m.WorkspaceModul.AnalogOut[6].Gain = 4;
    m.WorkspaceAxes[2].MotorLLScaleFactor = 900;
    m.WorkspaceAxes[2].NumOfSetEntries = 28;
    m.WorkspaceAxes[2].Profile[3].Name = "P4";
    m.WorkspaceAxes[2].Profile[3].Points.resize(3);
    m.WorkspaceAxes[3].Desc = "axis 4";
    m.UserParReWrite.resize(2);
    m.UserParReWrite[1].Value = 2.5;
    m.UserParReWrite[1].Name = "name";
    m.UserParReWriteDevice.resize(2);

    CopyWorkspaceToDevice();
    EXPECT_EQ(m.DeviceComm.DeviceName, "Pump");
    EXPECT_EQ(m.DeviceComm.NodeID, 7);
    EXPECT_EQ(m.DeviceComm.NumOfRxPdos, 0);
    EXPECT_EQ(m.DeviceComm.TransmitPdo[3].CMSpriorityGroup, 9);
    EXPECT_EQ(m.DeviceComm.TransmitPdo[4].CMSpriorityGroup, 0);
    EXPECT_EQ(m.DeviceModul.AnalogOut[5].Gain, 3);
    EXPECT_EQ(m.DeviceModul.AnalogOut[6].Gain, 0);
    EXPECT_EQ(m.DeviceAxes[2].MotorLLScaleFactor, 900);
    EXPECT_EQ(m.DeviceAxes[2].NumOfSetEntries, 0);
    EXPECT_EQ(m.DeviceAxes[2].Profile[3].Name, "P4");
    EXPECT_EQ(m.DeviceAxes[2].Profile[3].Points.count(), 0);
    EXPECT_TRUE(m.DeviceAxes[3].Desc.isEmpty());
    EXPECT_EQ(m.UserParReWriteDevice[1].Value.toDouble(), 2.5);
    // Of a user parameter only the value crosses over; the name stays on the workspace side.
    EXPECT_TRUE(m.UserParReWriteDevice[1].Name.isEmpty());

    // The node number goes one way only. It reached the device as 7 above; now the device holds
    // 20, and the copy back must leave the workspace at 7 while it takes the guard time.
    m.DeviceComm.NodeID = 20;
    m.DeviceComm.GuardTime = 100;
    CopyDeviceToWorkspace();
    EXPECT_EQ(m.WorkspaceComm.NodeID, 7);   // never taken from the device
    EXPECT_EQ(m.WorkspaceComm.GuardTime, 100);
}

} // namespace
} // namespace korvane::shell
