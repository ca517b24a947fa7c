/*
 * Turns an object key into a readable name. A key is the object's index times 256 plus its
 * sub-index, so 0x140102 means index 0x1401, sub-index 2. ObjectName splits the key, tries the
 * table of single keys and then a chain of key ranges; the helpers join a prefix, a number worked
 * out from the index and a sub-index text. There are only constant tables and arithmetic here, no
 * state, and a key that fits no rule gives nullopt.
 */
#include "monitor/object_names.h"

#include <array>
#include <utility>

namespace korvane::monitor {

namespace {

// One row of the single-key table. The key holds index and sub-index together: 0x101001 is index
// 0x1010, sub-index 1. The name stays a plain character pointer so that the table can be
// constexpr; lookUp makes a QString only for the row that matches.
struct NamedKey {
    std::int32_t key;
    const char* name;
};

// Keys named one by one. No range rule below covers any of them, so the
// order of the tests does not matter.
constexpr std::array<NamedKey, 44> kSingleKeys{{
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
    {0x200001, "Modul Model Description"},
    {0x200002, "Modul Type"},
    {0x200003, "Modul Axes Number"},
    {0x200700, "Modul Digital Output / Num of entries"},
    {0x200800, "Modul Digital Input / Num of entries"},
    {0x200004, "RTC-Clock"},
    {0x210101, "StartUpDate"},
    {0x210102, "CustomerName"},
    {0x210103, "ModulSerieNumber"},
    {0x210001, "Modul ErrorReg"},
    {0x210002, "Modul WarningReg"},
    {0x210003, "DSPVersion"},
    {0x210004, "DigitalOutValue"},
    {0x210005, "DigitalInpValue"},
}};

// Sub-index texts by sub-index; an empty text where a sub-index has none.
constexpr std::array<const char*, 4> kServerSdoSubs{"Entries", "COB-ID ClientToServer",
                                                    "COB-ID ServertoClient", "NodeID"};
// Shared by the receive and the transmit PDO rules, so a changed text shows up in both.
constexpr std::array<const char*, 5> kPdoSubs{"Entries", "COB-ID", "Transmission Type",
                                              "Inhibit Time", "CMS priority Group"};
constexpr std::array<const char*, 4> kAnalogOutSubs{"", "Value", "Adress", "Gain"};

// The position in the array is the sub-index, so an entry must not move; the empty first text
// stands in for sub-index 0. axisObject tests for 1 to 28 before it looks here, so a text added at
// the end also needs that limit raised.
constexpr std::array<const char*, 29> kSetParameterSubs{
    "", "Description", "PowerSectionDriveType", "MotorType", "MaxMotorVelocity",
    "ErrorMotorVelocity", "DSPComRampUp", "DSPComRampDown", "MotorTorqueLimit",
    "MotorTorquePeakLimit", "VelocityFilterKF1", "VelocityFilterKF2", "VelocityControlPGain",
    "VelocityControlIGain", "CurrentControlGain", "ResolverAngleOffset", "ResolverPoles",
    "MotorPolesToResolverPoles", "MaxResolverResolution", "SimulatedEncoderOutput",
    "MotorTurnDirection", "VelocityTorqueMode", "DriveLoadLevelScaleFactor",
    "MotorLoadLevelScaleFactor", "BrakeReleaseOpenTime", "BrakeNominalActivationTime",
    "BrakeMaximalActivationTime", "VelocityControlPGainOff", "VelocityControlIGainOff"};

// Read by sub-index like the table above; axisObject's limit of 16 belongs to its length.
constexpr std::array<const char*, 17> kMotionControlSubs{
    "", "MotionControlMode", "Position", "PositionToleranceWindow", "VelocityTorqueCom",
    "TorqueLimit", "Acceleration", "Deceleration", "PositionGain", "VariableProfSetPos",
    "ProfNum", "ProfVelocityScale", "ProfMinVelocityOutsideProf", "ProfDynCompTime",
    "FltShiftFact", "Shape", "SwitchTime"};

// The limits 9 and 4 in axisActualObject go with the lengths of this table and the next.
constexpr std::array<const char*, 10> kActualValueSubs{
    "", "Error Register", "Warning Register", "Position", "Velocity", "Torque",
    "MotorLoadLevel", "PWRSectionDriveLoadLevel", "PWRWaterValveOutput", "TorqueRes"};
constexpr std::array<const char*, 5> kAutoPhasingSubs{
    "", "Auto Phasing/SartStopDone", "Auto Phasing/State", "Auto Phasing/Error",
    "Auto Phasing/Resolver offset"};

// Scans the rows one after another, so their order in the table is free, but of two rows with the
// same key only the first would ever be found.
std::optional<QString> lookUp(std::int32_t key)
{
    for (const NamedKey& row : kSingleKeys)
        if (row.key == key)
            return QString::fromLatin1(row.name);
    return std::nullopt;
}

// The text of a sub-index, empty beyond the table.
template <std::size_t N>
QString subText(const std::array<const char*, N>& texts, int sub)
{
    // The test for a negative sub comes before the cast, which would otherwise turn it into a huge
    // position.
    return sub >= 0 && sub < static_cast<int>(N) ? QString::fromLatin1(texts[static_cast<std::size_t>(sub)])
                                                 : QString();
}

bool inRange(std::int32_t key, std::int32_t first, std::int32_t last)
{
    return key >= first && key <= last;
}

// "prefix n: " and the sub-index text of a numbered communication object.
template <std::size_t N>
QString numberedObject(const char* prefix, int number, const std::array<const char*, N>& subs, int sub)
{
    return QString::fromLatin1(prefix) + QString::number(number) + QStringLiteral(": ") + subText(subs, sub);
}

// Names an object in the index range 0x2010 to 0x2033. The third hex digit of the index is the
// axis and the last one the group: 0x2010 / 16 - 0x200 is axis 1, group 0, so key 0x201004 becomes
// "Axis 1: Set Param / MaxMotorVelocity". A sub-index outside a group's table still gets the axis
// and group, and an unknown group the axis alone.
QString axisObject(int index, int sub)
{
    QString name = QStringLiteral("Axis %1: ").arg(index / 16 - 0x200);
    switch (index % 16) {
    case 0:
        if (sub >= 1 && sub <= 28)
            return name + QStringLiteral("Set Param / ") + subText(kSetParameterSubs, sub);
        return name + QStringLiteral("Set Param / ");
    case 1:
        if (sub >= 1 && sub <= 16)
            return name + QStringLiteral("Motion Control / ") + subText(kMotionControlSubs, sub);
        return name + QStringLiteral("Motion Control / ");
    case 2: {
        // Only the second and the last sub-index of each block of 16 have a text. Sub-index 17
        // gives 17 / 16 + 1 = 2 and remainder 1, the description of profile 2; sub-index 31 has
        // remainder 15 and names profile 2 itself. From 64 on, only the axis is named.
        const int profile = sub / 16 + 1;   // four profiles of 16 sub-indexes
        if (sub < 64 && sub % 16 == 1)
            return name + QStringLiteral("Motion Profile Desc / Profile %1").arg(profile);
        if (sub < 64 && sub % 16 == 15)
            return name + QStringLiteral("Motion Profile / Profile %1").arg(profile);
        return name;
    }
    default:
        return name;
    }
}

// Takes the axis from the third hex digit of the index: 0x211003 / 4096 is 0x211, whose remainder
// by 16 is axis 1, and the full text is "Actual Data of Axis 1 : Position". Keys inside the range
// without a table entry, such as index 0x2112, return just the prefix.
QString axisActualObject(std::int32_t key, int index, int sub)
{
    QString name = QStringLiteral("Actual Data of Axis %1 : ").arg((key / 4096) % 16);
    if (index % 16 == 0 && sub >= 1 && sub <= 9)
        return name + subText(kActualValueSubs, sub);
    if (index % 16 == 1 && sub >= 1 && sub <= 4)
        return name + subText(kAutoPhasingSubs, sub);
    return name;
}

} // namespace

std::optional<QString> ObjectName(std::int32_t key)
{
    // A negative key would give a negative remainder here, but it matches neither the table nor a
    // range, so that remainder is not used.
    const int index = key / 256;
    const int sub = key % 256;
    if (auto name = lookUp(key))
        return name;
    // The ranges compare whole keys, so they also let through sub-indexes that do not exist:
    // 0x120010 lies inside and yields "Server SDO Parameter 1: " with nothing after it. The ranges
    // do not overlap, so their order is free.
    if (inRange(key, 0x120000, 0x120103))
        return numberedObject("Server SDO Parameter ", index - 0x1200 + 1, kServerSdoSubs, sub);
    if (inRange(key, 0x140000, 0x140304))
        return numberedObject("Receive PDO Parameter ", index - 0x1400 + 1, kPdoSubs, sub);
    if (inRange(key, 0x180000, 0x180304))
        return numberedObject("Transmit PDO Parameter ", index - 0x1800 + 1, kPdoSubs, sub);
    if (inRange(key, 0x1F5000, 0x1F50FF))
        return QStringLiteral("Download Or Backup Project");
    // The indexes start at 0x2001, so the subtraction alone numbers the outputs from 1: 0x200203
    // is "Modul AnalogOut 2: Gain".
    if (inRange(key, 0x200100, 0x200603))
        return QStringLiteral("Modul AnalogOut %1: ").arg(index - 0x2000) + subText(kAnalogOutSubs, sub);
    if (inRange(key, 0x201000, 0x203304))
        return axisObject(index, sub);
    // Outputs count from 0 while their sub-indexes count from 1, so 0x200701 is Dout0. Sub-index
    // 0, the number of entries, is in the single-key table.
    if (inRange(key, 0x200701, 0x200704))
        return QStringLiteral("Modul Digital Output / Dout%1").arg(sub - 1);
    if (inRange(key, 0x200801, 0x200806))
        return QStringLiteral("Modul Digital Input / Dinp%1").arg(sub - 1);
    if (inRange(key, 0x211001, 0x213104))
        return axisActualObject(key, index, sub);
    return std::nullopt;
}

} // namespace korvane::monitor
