// The one parameter table behind the upload, the download and both copies:
// each row binds a workspace field to the same field of the device image,
// no field or object is carried twice, and the copies carry exactly the rows
// marked for them.
#include "shell/core/parameter_map.h"
#include "shell/core/program_state.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <utility>
#include <set>
#include <vector>

namespace korvane::shell {
namespace {

// One group of rows with the two records they bind. The record addresses and the size let a row's
// pointers be turned into offsets and checked against the record's bounds.
struct Table {
    const char* name;
    std::vector<ParameterRow> rows;
    const void* workspace;   // the workspace record the rows bind
    const void* device;      // its twin in the device image
    std::size_t size;
};

// The rows hold addresses inside the live model, so the tests call resetProgramState first and
// build this list afterwards. The three axis tables share one name; in a failure message the row's
// key tells them apart.
std::vector<Table> tables()
{
    ModelData& m = model();
    std::vector<Table> all{
        {"communication", CommunicationRows(), &m.WorkspaceComm, &m.DeviceComm, sizeof(CommData)},
        {"module", ModuleRows(), &m.WorkspaceModul, &m.DeviceModul, sizeof(ModulData)},
    };
    for (int a = 0; a < 3; ++a)
        all.push_back({"axis", AxisRows(a), &m.WorkspaceAxes[a], &m.DeviceAxes[a], sizeof(AxisData)});
    return all;
}

// Byte distance of a field from the start of its record. Twin records have the same type, so equal
// offsets on both sides mean the same field.
std::ptrdiff_t offsetIn(const void* field, const void* record)
{
    return static_cast<const char*>(field) - static_cast<const char*>(record);
}

TEST(ParameterTable, RowsBindTwinFieldsOnceEach)
{
    resetProgramState();
    for (const Table& t : tables()) {
        std::set<const void*> fields;
        std::set<std::int32_t> keys;
        for (const ParameterRow& r : t.rows) {
            SCOPED_TRACE(testing::Message() << t.name << " row 0x" << std::hex << r.key);
            const std::ptrdiff_t at = offsetIn(r.workspace, t.workspace);
            // These two assertions end the test when a workspace pointer lies outside its record,
            // for example when an axis row is bound to the record of another axis.
            ASSERT_GE(at, 0);
            ASSERT_LT(at, static_cast<std::ptrdiff_t>(t.size));
            EXPECT_EQ(offsetIn(r.device, t.device), at);
            EXPECT_TRUE(fields.insert(r.workspace).second) << "field carried twice";
            // A split row carries two 16-bit fields in one object. Each half has its own pair of
            // pointers, so the low pair needs the same twin check and counts as a field of its
            // own.
            if (r.width == Width::Split) {
                EXPECT_EQ(offsetIn(r.deviceLow, t.device), offsetIn(r.workspaceLow, t.workspace));
                EXPECT_TRUE(fields.insert(r.workspaceLow).second) << "field carried twice";
            }
            // Key 0 stands for a field without an object. More than one row may have it, as
            // StoreEDS and StorageEDSFormat do, so it is left out of the search for repeats.
            if (r.key != 0) {
                EXPECT_TRUE(keys.insert(r.key).second) << "object carried twice";
            }
        }
    }
}

// Fills both sides of the rows with numbers, copies one way and compares snapshots from before and
// after, so that a missing copy, an extra copy and a changed source all show.
TEST(ParameterTable, CopiesCarryExactlyTheirRows)
{
    for (bool toDevice : {true, false}) {
        resetProgramState();
        ModelData& m = model();
        // Distinct values on both sides of every row.
        int n = 1;
        for (const Table& t : tables()) {
            for (const ParameterRow& r : t.rows) {
                for (void* f : {r.workspace, r.device, r.workspaceLow, r.deviceLow}) {
                    if (!f)
                        continue;
                    switch (r.width) {
                    // A byte keeps n modulo 256, so 300 is stored as 44 and values repeat between
                    // rows. The two sides of one row take consecutive numbers and therefore still
                    // differ, which is what the comparison needs.
                    case Width::B: *static_cast<std::uint8_t*>(f) = static_cast<std::uint8_t>(n++); break;
                    case Width::I:
                    case Width::Split: *static_cast<std::int16_t*>(f) = static_cast<std::int16_t>(n++); break;
                    case Width::L: *static_cast<std::int32_t*>(f) = n++; break;
                    case Width::T:
                    case Width::T16: *static_cast<QString*>(f) = QString::number(n++); break;
                    }
                }
            }
        }
        const ModelData before = m;
        toDevice ? CopyWorkspaceToDevice() : CopyDeviceToWorkspace();
        const ModelData after = m;
        // Each row's field compared in the model before and after.
        for (const Table& t : tables()) {
            for (const ParameterRow& r : t.rows) {
                SCOPED_TRACE(testing::Message() << t.name << " row 0x" << std::hex << r.key << " to device " << toDevice);
                // A row marked Copy is carried in both directions, one marked only CopyToDevice
                // just towards the device. For the latter, the run from device to workspace must
                // leave the workspace field at its old value.
                const bool carried = (r.use & Copy) || (toDevice && (r.use & CopyToDevice));
                void* from = toDevice ? r.workspace : r.device;
                void* to = toDevice ? r.device : r.workspace;
                // The row pointers lead into the live model, so a field is found in a snapshot by
                // its offset: one that lies 40 bytes into m is read 40 bytes into the image. The
                // row's width decides the type it is read as, and the default branch takes the two
                // text widths.
                auto value = [&](const ModelData& image, void* field) -> QString {
                    const std::ptrdiff_t at = reinterpret_cast<const char*>(field) - reinterpret_cast<const char*>(&m);
                    const void* f = reinterpret_cast<const char*>(&image) + at;
                    switch (r.width) {
                    case Width::B: return QString::number(*static_cast<const std::uint8_t*>(f));
                    case Width::I:
                    case Width::Split: return QString::number(*static_cast<const std::int16_t*>(f));
                    case Width::L: return QString::number(*static_cast<const std::int32_t*>(f));
                    default: return *static_cast<const QString*>(f);
                    }
                };
                // The target must hold the source's value from before the copy, or its own old
                // value when the row is not carried.
                EXPECT_EQ(value(after, to), carried ? value(before, from) : value(before, to));
                EXPECT_EQ(value(after, from), value(before, from));
            }
        }
        // The identity's node-ID only ever goes into the device image.
        EXPECT_EQ(after.WorkspaceComm.NodeID, before.WorkspaceComm.NodeID);
    }
}

// Which object each field of the device image is read from, written out from
// the object tables of the device rather than taken from the table under test:
// a field mapped to a wrong object, or a field missing, fails here.
enum class Half { Whole, High, Low };
// One expected binding: a field's address in the device image, the key of its object and the part
// of the object's value it takes. The key is the object's index followed by a two-digit subindex,
// so 0x101003 is object 0x1010, subindex 3. The name serves only the failure message.
struct GoldenRow {
    const void* field;
    std::int32_t key;
    Half half;
    const char* name;
};

// The addresses point into the live model, as those in tables() do, so both lists can be matched
// by address. The keys are literals or literal bases with small offsets and are not read from a
// ParameterRow; otherwise a wrong key would confirm itself.
std::vector<GoldenRow> goldenRows()
{
    ModelData& m = model();
    CommData& c = m.DeviceComm;
    // Where High and Low appear, two 16-bit fields share one key. A value of 0x00040002 under
    // 0x100400 would mean 4 for NumOfRxPdos and 2 for NumOfTxPdos.
    std::vector<GoldenRow> rows{
        {&c.DeviceType, 0x100000, Half::Whole, "DeviceType"},
        {&c.NodeID, 0x100B00, Half::Whole, "NodeID"},
        {&c.DeviceName, 0x100800, Half::Whole, "DeviceName"},
        {&c.HWVersion, 0x100900, Half::Whole, "HWVersion"},
        {&c.SWVersion, 0x100A00, Half::Whole, "SWVersion"},
        {&c.ErrorReg, 0x100100, Half::Whole, "ErrorReg"},
        {&c.PreDefErrorField, 0x100300, Half::Whole, "PreDefErrorField"},
        {&c.GuardTime, 0x100C00, Half::Whole, "GuardTime"},
        {&c.LifeTimeFactor, 0x100D00, Half::Whole, "LifeTimeFactor"},
        {&c.NodeGuardingID, 0x100E00, Half::Whole, "NodeGuardingID"},
        {&c.StoreLargestSupSubIndex, 0x101000, Half::Whole, "StoreLargestSupSubIndex"},
        {&c.SaveAll, 0x101001, Half::Whole, "SaveAll"},
        {&c.SaveCom, 0x101002, Half::Whole, "SaveCom"},
        {&c.SaveApp, 0x101003, Half::Whole, "SaveApp"},
        {&c.SaveManDef, 0x101004, Half::Whole, "SaveManDef"},
        {&c.RestoreLargestSupSubIndex, 0x101100, Half::Whole, "RestoreLargestSupSubIndex"},
        {&c.RestoreAll, 0x101101, Half::Whole, "RestoreAll"},
        {&c.RestoreCom, 0x101102, Half::Whole, "RestoreCom"},
        {&c.RestoreApp, 0x101103, Half::Whole, "RestoreApp"},
        {&c.RestoreManDef, 0x101104, Half::Whole, "RestoreManDef"},
        {&c.COBIDEmergencyMes, 0x101400, Half::Whole, "COBIDEmergencyMes"},
        {&c.NumberOfSupportedEntries, 0x102000, Half::Whole, "NumberOfSupportedEntries"},
        {&c.ConfigDate, 0x102001, Half::Whole, "ConfigDate"},
        {&c.ConfigTime, 0x102002, Half::Whole, "ConfigTime"},
        {&c.StoreEDS, 0, Half::Whole, "StoreEDS"},
        {&c.StorageEDSFormat, 0, Half::Whole, "StorageEDSFormat"},
        {&c.NumOfClientSdos, 0x100F00, Half::High, "NumOfClientSdos"},
        {&c.NumOfServerSdos, 0x100F00, Half::Low, "NumOfServerSdos"},
        {&c.NumOfRxPdos, 0x100400, Half::High, "NumOfRxPdos"},
        {&c.NumOfTxPdos, 0x100400, Half::Low, "NumOfTxPdos"},
        {&c.NumOfSyncRxPdos, 0x100401, Half::High, "NumOfSyncRxPdos"},
        {&c.NumOfSyncTxPdos, 0x100401, Half::Low, "NumOfSyncTxPdos"},
        {&c.NumOfAsyncRxPdos, 0x100402, Half::High, "NumOfAsyncRxPdos"},
        {&c.NumOfAsyncTxPdos, 0x100402, Half::Low, "NumOfAsyncTxPdos"},
    };
    const std::int32_t serverSdo[] = {0x120000, 0x120100};
    for (int i = 0; i < 2; ++i) {
        ServerSdoPar& p = c.ServerSdoPar[i];
        rows.push_back({&p.NumOfSupEntries, serverSdo[i], Half::Whole, "NumOfSupEntries"});
        rows.push_back({&p.COBIDClientToServer, serverSdo[i] + 1, Half::Whole, "COBIDClientToServer"});
        rows.push_back({&p.COBIDServertoClient, serverSdo[i] + 2, Half::Whole, "COBIDServertoClient"});
        rows.push_back({&p.NodeIDOfSDOs, serverSdo[i] + 3, Half::Whole, "NodeIDOfSDOs"});
    }
    const std::int32_t receivePdo[] = {0x140000, 0x140100, 0x140200, 0x140300};
    const std::int32_t transmitPdo[] = {0x180000, 0x180100, 0x180200, 0x180300};
    for (int i = 0; i < 4; ++i) {
        // One pass adds the receive and the transmit side. The braced list compiles only while
        // both pairs have the same type, that is, while both arrays hold the same record type. For
        // i = 2, InhibitTime on the transmit side gets 0x180200 + 3 = 0x180203.
        for (auto [p, key] : {std::pair{&c.ReceivePdo[i], receivePdo[i]}, std::pair{&c.TransmitPdo[i], transmitPdo[i]}}) {
            rows.push_back({&p->NumOfSupportedEntries, key, Half::Whole, "NumOfSupportedEntries"});
            rows.push_back({&p->COBIDusedByPDO, key + 1, Half::Whole, "COBIDusedByPDO"});
            rows.push_back({&p->TransmissionType, key + 2, Half::Whole, "TransmissionType"});
            rows.push_back({&p->InhibitTime, key + 3, Half::Whole, "InhibitTime"});
            rows.push_back({&p->CMSpriorityGroup, key + 4, Half::Whole, "CMSpriorityGroup"});
        }
    }

    ModulData& mod = m.DeviceModul;
    rows.push_back({&mod.ModelDesc, 0x200001, Half::Whole, "ModelDesc"});
    rows.push_back({&mod.ModulType, 0x200002, Half::Whole, "ModulType"});
    rows.push_back({&mod.AxesNum, 0x200003, Half::Whole, "AxesNum"});
    // The fields listed for these objects start at subindex 1: Gain of i = 5 is 0x200600 + 3 =
    // 0x200603.
    const std::int32_t analogOut[] = {0x200100, 0x200200, 0x200300, 0x200400, 0x200500, 0x200600};
    for (int i = 0; i < 6; ++i) {
        rows.push_back({&mod.AnalogOut[i].Value, analogOut[i] + 1, Half::Whole, "Value"});
        rows.push_back({&mod.AnalogOut[i].Adress, analogOut[i] + 2, Half::Whole, "Adress"});
        rows.push_back({&mod.AnalogOut[i].Gain, analogOut[i] + 3, Half::Whole, "Gain"});
    }

    // Axis a: objects 0x2010 + 0x10 * a (set parameters), 0x2011 + 0x10 * a
    // (motion control) and 0x2012 + 0x10 * a (profile names).
    const std::int32_t setObject[] = {0x201000, 0x202000, 0x203000};
    for (int a = 0; a < 3; ++a) {
        AxisData& x = m.DeviceAxes[a];
        const std::int32_t set = setObject[a];
        // Adding 0x100 steps to the next object index, because the low two digits are the
        // subindex. Axis 1 has its set parameters at 0x202000, motion control at 0x202100 and
        // profile names at 0x202200.
        const std::int32_t motion = set + 0x100;
        const std::int32_t names = set + 0x200;
        // The subindexes below stay under 0x100, so none spills into the next object. Profile
        // names lie 0x10 apart: Profile[2] of axis 1 is 0x202200 + 0x21 = 0x202221.
        const std::pair<const void*, std::int32_t> subs[] = {
            {&x.NumOfSetEntries, set + 0x00},
            {&x.Desc, set + 0x01},
            {&x.PowerSectionDriveType, set + 0x02},
            {&x.MotorType, set + 0x03},
            {&x.MaxMotorVelocity, set + 0x04},
            {&x.ErrorMotorVelocity, set + 0x05},
            {&x.DSPComRampUp, set + 0x06},
            {&x.DSPComRampDown, set + 0x07},
            {&x.MotorTorqueLimit, set + 0x08},
            {&x.MotorTorquePeakLimit, set + 0x09},
            {&x.VelocityFilterKF1, set + 0x0A},
            {&x.VelocityFilterKF2, set + 0x0B},
            {&x.VelocityControlPGain, set + 0x0C},
            {&x.VelocityControlIGain, set + 0x0D},
            {&x.CurrentControlGain, set + 0x0E},
            {&x.ResolverAngleOffset, set + 0x0F},
            {&x.ResolverPoles, set + 0x10},
            {&x.MotorPolesToResolverPoles, set + 0x11},
            {&x.MaxResolverResolution, set + 0x12},
            {&x.SimulatedEncoderOutput, set + 0x13},
            {&x.MotorTurnDirection, set + 0x14},
            {&x.VelocityTorqueMode, set + 0x15},
            {&x.DriveLLScaleFactor, set + 0x16},
            {&x.MotorLLScaleFactor, set + 0x17},
            {&x.BrakeReleaseOpenTime, set + 0x18},
            {&x.BrakeNominalActivationTime, set + 0x19},
            {&x.BrakeMaximalActivationTime, set + 0x1A},
            {&x.VelocityControlPGainOff, set + 0x1B},
            {&x.VelocityControlIGainOff, set + 0x1C},
            {&x.NumOfMotionCtrlEntries, motion + 0x00},
            {&x.MotionControlMode, motion + 0x01},
            {&x.Position, motion + 0x02},
            {&x.PositionToleranceWindow, motion + 0x03},
            {&x.VelocityTorqueCom, motion + 0x04},
            {&x.TorqueLimit, motion + 0x05},
            {&x.Acceleration, motion + 0x06},
            {&x.Deceleration, motion + 0x07},
            {&x.PositionGain, motion + 0x08},
            {&x.VariableProfSetPos, motion + 0x09},
            {&x.ProfNum, motion + 0x0A},
            {&x.ProfVelocityScale, motion + 0x0B},
            {&x.ProfMinVelocityOutsideProf, motion + 0x0C},
            {&x.ProfDynCompTime, motion + 0x0D},
            {&x.FltShiftFact, motion + 0x0E},
            {&x.Shape, motion + 0x0F},
            {&x.SwitchTime, motion + 0x10},
            {&x.Profile[0].Name, names + 0x01},
            {&x.Profile[1].Name, names + 0x11},
            {&x.Profile[2].Name, names + 0x21},
            {&x.Profile[3].Name, names + 0x31},
        };
        for (const auto& [field, key] : subs)
            rows.push_back({field, key, Half::Whole, "axis"});
    }
    return rows;
}

TEST(ParameterTable, EveryFieldGoesToItsObject)
{
    resetProgramState();
    struct Bound {
        std::int32_t key;
        Half half;
    };
    std::map<const void*, Bound> table;
    for (const Table& t : tables()) {
        for (const ParameterRow& r : t.rows) {
            const bool split = r.width == Width::Split;
            // A split row becomes two entries with the same key, the device field as High and
            // deviceLow as Low, so swapped halves fail on the half although the key agrees.
            table[r.device] = {r.key, split ? Half::High : Half::Whole};
            if (split)
                table[r.deviceLow] = {r.key, Half::Low};
        }
    }
    const std::vector<GoldenRow> golden = goldenRows();
    for (const GoldenRow& g : golden) {
        SCOPED_TRACE(testing::Message() << g.name << " at 0x" << std::hex << g.key);
        const auto found = table.find(g.field);
        // This is an assertion and not an expectation because the iterator is dereferenced right
        // after it.
        ASSERT_NE(found, table.end()) << "no row carries the field";
        EXPECT_EQ(found->second.key, g.key);
        EXPECT_EQ(found->second.half, g.half);
    }
    // The loop has found every golden field in the table, and the golden fields are distinct, so
    // equal sizes prove that the table has no further field.
    EXPECT_EQ(table.size(), golden.size()) << "the table carries fields the object tables do not name";
}

} // namespace
} // namespace korvane::shell
