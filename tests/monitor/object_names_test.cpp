// The name of every object the program names, key by key.
#include "monitor/object_names.h"

#include <gtest/gtest.h>

#include <optional>

namespace korvane::monitor {
namespace {

// Keys pack an object and one of its entries into a single number: the lowest two hex digits are
// the sub-index and the four above them the object index. 0x100401 is object 0x1004, sub-index 1.
struct NameCase {
    std::int32_t key;
    const char* name;   // nullptr: no name
};

// Looks up each key and compares the result with its row. The function must return void because
// ASSERT_TRUE leaves it with a plain return. That ends only this list, so after a missing name its
// later rows go unchecked, while the calling test carries on.
void expectNames(const std::vector<NameCase>& cases)
{
    for (const NameCase& c : cases) {
        // The trace lives for one pass of the loop and prints the key in hex, so a failure can be
        // found by the digits written in the table.
        SCOPED_TRACE(testing::Message() << std::hex << "key 0x" << c.key);
        const std::optional<QString> name = ObjectName(c.key);
        // A key without a name must give an empty optional, not an empty text. Several tables
        // below expect a bare prefix such as "Axis 1: ", which counts as a name, so the two
        // outcomes are kept apart here.
        if (!c.name) {
            EXPECT_FALSE(name.has_value()) << name.value_or(QString()).toStdString();
            continue;
        }
        // This has to stop the list rather than only report, because the next line dereferences
        // the optional.
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(name->toStdString(), c.name);
    }
}

TEST(ObjectNamesTest, CommunicationProfileKeys)
{
    // The rows without a name pin the edges: a sub-index the object does not name (0x100001), the
    // one after the last restore or store entry (0x101005), and an object in the middle of the
    // named ones (0x100200). The last row shows that digits above the object index count too, so
    // the channel must be removed before a lookup that should find a name.
    expectNames({
        {0x100000, "Device Type"},
        {0x100100, "Error Register"},
        {0x100300, "PreDefined Error Field"},
        {0x100400, "Number of supported PDOs totally"},
        {0x100401, "Number of supported PDOs synchronous"},
        {0x100402, "Number of supported PDOs asynchronous"},
        {0x100800, "Device Name"},
        {0x100900, "Hardware Version"},
        {0x100A00, "Software Version"},
        {0x100B00, "NodeID"},
        {0x100C00, "Guarding Time"},
        {0x100D00, "Life Time Factor"},
        {0x100E00, "NodeGuarding COB-ID"},
        {0x100F00, "Number of supported SDOs"},
        {0x102000, "Entries of Verify Configuration"},
        {0x102001, "Configuration Date"},
        {0x102002, "Configuration Time"},
        {0x102100, "Store EDS"},
        {0x102200, "Storage Format"},
        {0x101000, "Store Parameter Largest Supported SubIndex"},
        {0x101001, "Store Parameter SaveAll"},
        {0x101002, "Store Parameter SaveCom"},
        {0x101003, "Store Parameter SaveApp"},
        {0x101004, "Store Parameter SaveManDef"},
        {0x101100, "Restore Parameter Largest Supported SubIndex"},
        {0x101101, "Restore Parameter RestoreAll"},
        {0x101102, "Restore Parameter RestoreCom"},
        {0x101103, "Restore Parameter RestoreApp"},
        {0x101104, "Restore Parameter RestoreManDef"},
        {0x101400, "Emergency Message COB-ID"},
        {0x100200, nullptr},
        {0x100001, nullptr},
        {0x101005, nullptr},
        {0x1100000, nullptr},   // object 0x1000 on SDO channel 2
    });
}

TEST(ObjectNamesTest, NumberedCommunicationObjectsAndTheProjectTransfer)
{
    // The low byte of the object index counts from zero and the name from one, so 0x140203 is
    // object 0x1402 and gives "Receive PDO Parameter 3". An unknown sub-index still gives the
    // numbered prefix while a higher key of the group is named: 0x120004 lies below 0x120103 and
    // gives "Server SDO Parameter 1: ", but 0x120104 lies past the end and gives nothing. Object
    // 0x1F50 has the same name at both ends of its sub-index range.
    expectNames({
        {0x120000, "Server SDO Parameter 1: Entries"},
        {0x120001, "Server SDO Parameter 1: COB-ID ClientToServer"},
        {0x120002, "Server SDO Parameter 1: COB-ID ServertoClient"},
        {0x120003, "Server SDO Parameter 1: NodeID"},
        {0x120004, "Server SDO Parameter 1: "},
        {0x120103, "Server SDO Parameter 2: NodeID"},
        {0x120104, nullptr},
        {0x140000, "Receive PDO Parameter 1: Entries"},
        {0x140001, "Receive PDO Parameter 1: COB-ID"},
        {0x140102, "Receive PDO Parameter 2: Transmission Type"},
        {0x140203, "Receive PDO Parameter 3: Inhibit Time"},
        {0x140304, "Receive PDO Parameter 4: CMS priority Group"},
        {0x140305, nullptr},
        {0x180000, "Transmit PDO Parameter 1: Entries"},
        {0x180101, "Transmit PDO Parameter 2: COB-ID"},
        {0x180202, "Transmit PDO Parameter 3: Transmission Type"},
        {0x180303, "Transmit PDO Parameter 4: Inhibit Time"},
        {0x180304, "Transmit PDO Parameter 4: CMS priority Group"},
        {0x180010, "Transmit PDO Parameter 1: "},
        {0x1F5000, "Download Or Backup Project"},
        {0x1F50FF, "Download Or Backup Project"},
        {0x1F5100, nullptr},
    });
}

TEST(ObjectNamesTest, ModuleAnalogOutputsDigitalIoAndStatus)
{
    // For the analog outputs the low byte of the object index is the output's number as it stands,
    // so 0x200302 belongs to output 3. The digital lines count from zero behind a count entry:
    // sub-index 0 is the number of entries, 1 is Dout0 and 4 is Dout3. As with the numbered
    // objects, 0x200400 gives a bare prefix and 0x200604, just past the last output's gain, gives
    // no name.
    expectNames({
        {0x200001, "Modul Model Description"},
        {0x200002, "Modul Type"},
        {0x200003, "Modul Axes Number"},
        {0x200004, "RTC-Clock"},
        {0x200005, nullptr},
        {0x200101, "Modul AnalogOut 1: Value"},
        {0x200302, "Modul AnalogOut 3: Adress"},
        {0x200603, "Modul AnalogOut 6: Gain"},
        {0x200400, "Modul AnalogOut 4: "},
        {0x200604, nullptr},
        {0x200700, "Modul Digital Output / Num of entries"},
        {0x200701, "Modul Digital Output / Dout0"},
        {0x200704, "Modul Digital Output / Dout3"},
        {0x200705, nullptr},
        {0x200800, "Modul Digital Input / Num of entries"},
        {0x200801, "Modul Digital Input / Dinp0"},
        {0x200806, "Modul Digital Input / Dinp5"},
        {0x200807, nullptr},
        {0x210101, "StartUpDate"},
        {0x210102, "CustomerName"},
        {0x210103, "ModulSerieNumber"},
        {0x210001, "Modul ErrorReg"},
        {0x210002, "Modul WarningReg"},
        {0x210003, "DSPVersion"},
        {0x210004, "DigitalOutValue"},
        {0x210005, "DigitalInpValue"},
        {0x210006, nullptr},
    });
}

TEST(ObjectNamesTest, AxisSetParametersByEverySubIndex)
{
    // The order is the sub-index order, starting at 1, so names[2] belongs to sub-index 3. An
    // entry inserted or moved here shifts the expectation for the ones behind it.
    const char* const names[] = {
        "Description", "PowerSectionDriveType", "MotorType", "MaxMotorVelocity",
        "ErrorMotorVelocity", "DSPComRampUp", "DSPComRampDown", "MotorTorqueLimit",
        "MotorTorquePeakLimit", "VelocityFilterKF1", "VelocityFilterKF2", "VelocityControlPGain",
        "VelocityControlIGain", "CurrentControlGain", "ResolverAngleOffset", "ResolverPoles",
        "MotorPolesToResolverPoles", "MaxResolverResolution", "SimulatedEncoderOutput",
        "MotorTurnDirection", "VelocityTorqueMode", "DriveLoadLevelScaleFactor",
        "MotorLoadLevelScaleFactor", "BrakeReleaseOpenTime", "BrakeNominalActivationTime",
        "BrakeMaximalActivationTime", "VelocityControlPGainOff", "VelocityControlIGainOff"};
    for (int sub = 1; sub <= 28; ++sub)
        for (int axis = 0; axis < 2; ++axis) {
            // An axis is 0x1000 apart in the key. With axis 1 and sub 3 the key is 0x202003 and
            // the expected text "Axis 2: Set Param / MotorType".
            const std::string expected = "Axis " + std::to_string(axis + 1) + ": Set Param / " + names[sub - 1];
            EXPECT_EQ(ObjectName(0x201000 + axis * 0x1000 + sub)->toStdString(), expected);
        }
    // Sub-index 0 and 0x1D (29, one past the last parameter) keep the group prefix with nothing
    // behind it. An object of the axis outside the known groups falls back to the axis alone, up
    // to 0x203304; the next key has no name.
    expectNames({
        {0x201003, "Axis 1: Set Param / MotorType"},
        {0x201000, "Axis 1: Set Param / "},
        {0x20101D, "Axis 1: Set Param / "},
        {0x203000, "Axis 3: Set Param / "},
        {0x201500, "Axis 1: "},
        {0x203304, "Axis 3: "},
        {0x203305, nullptr},
    });
}

TEST(ObjectNamesTest, AxisMotionControlAndProfiles)
{
    const char* const names[] = {
        "MotionControlMode", "Position", "PositionToleranceWindow", "VelocityTorqueCom",
        "TorqueLimit", "Acceleration", "Deceleration", "PositionGain", "VariableProfSetPos",
        "ProfNum", "ProfVelocityScale", "ProfMinVelocityOutsideProf", "ProfDynCompTime",
        "FltShiftFact", "Shape", "SwitchTime"};
    // Sub-index 1 to 16 map to the names in order, so 0x203108 must end in "PositionGain". Axis 3
    // is used here, and the table below takes samples from the other two.
    for (int sub = 1; sub <= 16; ++sub)
        EXPECT_EQ(ObjectName(0x203100 + sub)->toStdString(),
                  std::string("Axis 3: Motion Control / ") + names[sub - 1]);
    // In object 0x2012 and its counterparts the upper hex digit of the sub-index is the profile
    // counted from zero, and the lower digit tells the description (1) from the profile itself
    // (F). 0x201211 is therefore the description of profile 2 and 0x20321F the profile 2 of axis
    // 3. Another lower digit, as in 0x201202, leaves just the axis prefix.
    expectNames({
        {0x202108, "Axis 2: Motion Control / PositionGain"},
        {0x201100, "Axis 1: Motion Control / "},
        {0x201111, "Axis 1: Motion Control / "},
        {0x201201, "Axis 1: Motion Profile Desc / Profile 1"},
        {0x201211, "Axis 1: Motion Profile Desc / Profile 2"},
        {0x201221, "Axis 1: Motion Profile Desc / Profile 3"},
        {0x201231, "Axis 1: Motion Profile Desc / Profile 4"},
        {0x20120F, "Axis 1: Motion Profile / Profile 1"},
        {0x20321F, "Axis 3: Motion Profile / Profile 2"},
        {0x20222F, "Axis 2: Motion Profile / Profile 3"},
        {0x20123F, "Axis 1: Motion Profile / Profile 4"},
        {0x201202, "Axis 1: "},
        {0x201241, "Axis 1: "},   // beyond the four profiles
        {0x20124F, "Axis 1: "},
    });
}

TEST(ObjectNamesTest, AxisActualValuesAndAutoPhasing)
{
    const char* const values[] = {"Error Register", "Warning Register", "Position", "Velocity",
                                  "Torque", "MotorLoadLevel", "PWRSectionDriveLoadLevel",
                                  "PWRWaterValveOutput", "TorqueRes"};
    // The actual values have their own object range, 0x2110, 0x2120 and 0x2130 for the three axes,
    // so 0x212003 is the position of axis 2.
    for (int sub = 1; sub <= 9; ++sub)
        EXPECT_EQ(ObjectName(0x212000 + sub)->toStdString(),
                  std::string("Actual Data of Axis 2 : ") + values[sub - 1]);
    // The named range runs from 0x211001 to 0x213104. Unknown sub-indexes inside it give the axis
    // prefix, as 0x212105 does, while the neighbours outside, 0x211000 and 0x213105, give none.
    // Zero and a negative key must be turned away as well, since the key is a signed number.
    expectNames({
        {0x211001, "Actual Data of Axis 1 : Error Register"},
        {0x213009, "Actual Data of Axis 3 : TorqueRes"},
        {0x21100A, "Actual Data of Axis 1 : "},
        {0x211101, "Actual Data of Axis 1 : Auto Phasing/SartStopDone"},
        {0x211102, "Actual Data of Axis 1 : Auto Phasing/State"},
        {0x212103, "Actual Data of Axis 2 : Auto Phasing/Error"},
        {0x213104, "Actual Data of Axis 3 : Auto Phasing/Resolver offset"},
        {0x212105, "Actual Data of Axis 2 : "},
        {0x211000, nullptr},
        {0x213105, nullptr},
        {0, nullptr},
        {-1, nullptr},
    });
}

} // namespace
} // namespace korvane::monitor
