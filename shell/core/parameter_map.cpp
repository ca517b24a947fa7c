/*
 * Builds the rows that tie each device object to its field in the workspace and in the device
 * image, and runs the copies between the two from them. The row builders bind raw pointers into
 * model() and derive the width from the field's type, so a row is usable only while that model
 * data stays in place. Row order matters: an object that holds a count stands before the rows
 * whose gate tests that count. GateOpen() judges a row on the device image, while the copies go by
 * the use bits alone and ignore the gates.
 */
#include "shell/core/parameter_map.h"
#include "shell/core/object_key.h"

#include <algorithm>
#include <type_traits>

namespace korvane::shell {

namespace {

// Any type not listed falls through to text, and the field is then accessed as a QString. A mapped
// field must therefore be one of the three integer types or a QString; another type needs its own
// branch and Width value.
template <class F>
constexpr Width widthOf()
{
    if constexpr (std::is_same_v<F, std::uint8_t>)
        return Width::B;
    else if constexpr (std::is_same_v<F, std::int16_t>)
        return Width::I;
    else if constexpr (std::is_same_v<F, std::int32_t>)
        return Width::L;
    else
        return Width::T;
}

// One member pointer serves both sides, so workspace and device cannot be bound to different
// fields. The record R may be a nested one, such as a single PDO or analog output, as long as both
// sides pass the same item.
template <class R, class F>
ParameterRow row(std::int32_t key, R& workspace, R& device, F R::*field, std::uint8_t use,
                 Gate gate = Gate::Always, int item = 0, int threshold = 0)
{
    ParameterRow r;
    r.key = key;
    r.width = widthOf<F>();
    r.workspace = &(workspace.*field);
    r.device = &(device.*field);
    r.use = use;
    r.gate = gate;
    r.item = item;
    r.threshold = threshold;
    return r;
}

// Starts as an ordinary row for the high half, then overrides the width and adds the low half. A
// 32-bit value of 0x00040002 stands for 4 in the high field and 2 in the low one. The use is Read
// alone, so neither copy carries these counts.
ParameterRow split(std::int32_t key, CommData& ws, CommData& dev, std::int16_t CommData::*high,
                   std::int16_t CommData::*low)
{
    ParameterRow r = row(key, ws, dev, high, Read);
    r.width = Width::Split;
    r.workspaceLow = &(ws.*low);
    r.deviceLow = &(dev.*low);
    return r;
}

constexpr std::uint8_t ReadCopy = Read | Copy;
constexpr std::uint8_t ReadWriteCopy = Read | Write | Copy;

const CommData& deviceComm() { return model().DeviceComm; }

} // namespace

std::vector<ParameterRow> CommunicationRows()
{
    ModelData& m = model();
    CommData& ws = m.WorkspaceComm;
    CommData& dev = m.DeviceComm;
    // The largest-subindex and entry-count rows precede the rows they gate, so an upload in this
    // order tests fresh counts. The node ID has CopyToDevice instead of Copy: copying the device
    // image to the workspace leaves the workspace's node ID as it is. Rows with key 0 have no
    // object and take part in the copies only.
    std::vector<ParameterRow> rows{
        row(0x100000, ws, dev, &CommData::DeviceType, Identity | Copy),
        row(0x100B00, ws, dev, &CommData::NodeID, Identity | CopyToDevice),
        row(0x100800, ws, dev, &CommData::DeviceName, Identity | Copy),
        row(0x100900, ws, dev, &CommData::HWVersion, Identity | Copy),
        row(0x100A00, ws, dev, &CommData::SWVersion, Identity | Copy),
        row(0x100100, ws, dev, &CommData::ErrorReg, ReadCopy),
        row(0x100300, ws, dev, &CommData::PreDefErrorField, ErrorField),
        row(0x100C00, ws, dev, &CommData::GuardTime, ReadWriteCopy),
        row(0x100D00, ws, dev, &CommData::LifeTimeFactor, ReadWriteCopy),
        row(0x100E00, ws, dev, &CommData::NodeGuardingID, ReadCopy),
        row(0x101000, ws, dev, &CommData::StoreLargestSupSubIndex, ReadCopy),
        row(0x101001, ws, dev, &CommData::SaveAll, ReadCopy, Gate::StoreSub),
        row(0x101002, ws, dev, &CommData::SaveCom, ReadCopy, Gate::StoreSub),
        row(0x101003, ws, dev, &CommData::SaveApp, ReadCopy, Gate::StoreSub),
        row(0x101004, ws, dev, &CommData::SaveManDef, ReadCopy, Gate::StoreSub),
        row(0x101100, ws, dev, &CommData::RestoreLargestSupSubIndex, ReadCopy),
        row(0x101101, ws, dev, &CommData::RestoreAll, ReadCopy, Gate::RestoreSub),
        row(0x101102, ws, dev, &CommData::RestoreCom, ReadCopy, Gate::RestoreSub),
        row(0x101103, ws, dev, &CommData::RestoreApp, ReadCopy, Gate::RestoreSub),
        row(0x101104, ws, dev, &CommData::RestoreManDef, ReadCopy, Gate::RestoreSub),
        row(0x101400, ws, dev, &CommData::COBIDEmergencyMes, ReadCopy),
        row(0x102000, ws, dev, &CommData::NumberOfSupportedEntries, ReadCopy),
        row(0x102001, ws, dev, &CommData::ConfigDate, ReadCopy, Gate::ConfigSub),
        row(0x102002, ws, dev, &CommData::ConfigTime, ReadCopy, Gate::ConfigSub),
        row(0, ws, dev, &CommData::StoreEDS, Copy),
        row(0, ws, dev, &CommData::StorageEDSFormat, Copy),
    };
    // 0x100F: client SDOs in the high half, server SDOs in the low half.
    rows.push_back(split(0x100F00, ws, dev, &CommData::NumOfClientSdos, &CommData::NumOfServerSdos));
    // Each server SDO takes one index, so the second starts at 0x120100. The item number i lets
    // the gate compare it with NumOfServerSdos and find its own entry count.
    for (int i = 0; i < 2; ++i) {
        const std::int32_t key = 0x120000 + i * 0x100;
        ServerSdoPar& w = ws.ServerSdoPar[i];
        ServerSdoPar& d = dev.ServerSdoPar[i];
        using S = ServerSdoPar;
        rows.push_back(row(key, w, d, &S::NumOfSupEntries, ReadCopy, Gate::ServerSdo, i));
        rows.push_back(row(key + 1, w, d, &S::COBIDClientToServer, ReadCopy, Gate::ServerSdo, i));
        rows.push_back(row(key + 2, w, d, &S::COBIDServertoClient, ReadCopy, Gate::ServerSdo, i));
        rows.push_back(row(key + 3, w, d, &S::NodeIDOfSDOs, ReadWriteCopy, Gate::ServerSdo, i));
    }
    // These counts must come before the PDO rows below, whose gates compare the item number with
    // NumOfRxPdos and NumOfTxPdos.
    rows.push_back(split(0x100400, ws, dev, &CommData::NumOfRxPdos, &CommData::NumOfTxPdos));
    rows.push_back(split(0x100401, ws, dev, &CommData::NumOfSyncRxPdos, &CommData::NumOfSyncTxPdos));
    rows.push_back(split(0x100402, ws, dev, &CommData::NumOfAsyncRxPdos, &CommData::NumOfAsyncTxPdos));
    for (int i = 0; i < 4; ++i) {
        using P = PdoCommPar;
        // Sub 0 holds the number of supported entries and comes first, because the gates of subs 1
        // to 4 test it. For i = 2 the receive keys run from 0x140200 to 0x140204 and the transmit
        // keys from 0x180200 to 0x180204.
        auto pdo = [&](std::int32_t key, P& w, P& d, Gate gate) {
            rows.push_back(row(key, w, d, &P::NumOfSupportedEntries, ReadCopy, gate, i));
            rows.push_back(row(key + 1, w, d, &P::COBIDusedByPDO, ReadCopy, gate, i));
            rows.push_back(row(key + 2, w, d, &P::TransmissionType, ReadWriteCopy, gate, i));
            rows.push_back(row(key + 3, w, d, &P::InhibitTime, ReadWriteCopy, gate, i));
            rows.push_back(row(key + 4, w, d, &P::CMSpriorityGroup, ReadWriteCopy, gate, i));
        };
        pdo(0x140000 + i * 0x100, ws.ReceivePdo[i], dev.ReceivePdo[i], Gate::ReceivePdo);
        pdo(0x180000 + i * 0x100, ws.TransmitPdo[i], dev.TransmitPdo[i], Gate::TransmitPdo);
    }
    return rows;
}

std::vector<ParameterRow> ModuleRows()
{
    ModelData& m = model();
    ModulData& ws = m.WorkspaceModul;
    ModulData& dev = m.DeviceModul;
    std::vector<ParameterRow> rows{
        row(0x200001, ws, dev, &ModulData::ModelDesc, ReadWriteCopy),
        row(0x200002, ws, dev, &ModulData::ModulType, ReadWriteCopy),
        row(0x200003, ws, dev, &ModulData::AxesNum, ReadWriteCopy),
    };
    // Each analog output has its own index, so i = 5 gives the keys 0x200601 to 0x200603.
    for (int i = 0; i < 6; ++i) {
        using A = AnalogOutPar;
        const std::int32_t key = 0x200100 + i * 0x100;
        rows.push_back(row(key + 1, ws.AnalogOut[i], dev.AnalogOut[i], &A::Value, ReadWriteCopy));
        rows.push_back(row(key + 2, ws.AnalogOut[i], dev.AnalogOut[i], &A::Adress, ReadWriteCopy));
        rows.push_back(row(key + 3, ws.AnalogOut[i], dev.AnalogOut[i], &A::Gain, ReadWriteCopy));
    }
    return rows;
}

// The axis indexes the model's arrays directly and must be valid for them. Axis 1 gives 0x202000
// for the set parameters, 0x202100 for motion control and 0x202200 for the profiles.
std::vector<ParameterRow> AxisRows(int axis)
{
    ModelData& m = model();
    AxisData& ws = m.WorkspaceAxes[axis];
    AxisData& dev = m.DeviceAxes[axis];
    const std::int32_t set = axisKey(AxisSetKey, axis);
    const std::int32_t motion = set + 0x100;
    const std::int32_t profiles = set + 0x200;
    // Subs 4 to 0x1A of the set parameters, in sub order. The two
    // "Off" gains are the device's last subs.
    static constexpr std::int32_t AxisData::*setSubs[] = {
        &AxisData::MaxMotorVelocity, &AxisData::ErrorMotorVelocity, &AxisData::DSPComRampUp,
        &AxisData::DSPComRampDown, &AxisData::MotorTorqueLimit, &AxisData::MotorTorquePeakLimit,
        &AxisData::VelocityFilterKF1, &AxisData::VelocityFilterKF2, &AxisData::VelocityControlPGain,
        &AxisData::VelocityControlIGain, &AxisData::CurrentControlGain, &AxisData::ResolverAngleOffset,
        &AxisData::ResolverPoles, &AxisData::MotorPolesToResolverPoles, &AxisData::MaxResolverResolution,
        &AxisData::SimulatedEncoderOutput, &AxisData::MotorTurnDirection, &AxisData::VelocityTorqueMode,
        &AxisData::DriveLLScaleFactor, &AxisData::MotorLLScaleFactor, &AxisData::BrakeReleaseOpenTime,
        &AxisData::BrakeNominalActivationTime, &AxisData::BrakeMaximalActivationTime};
    // The entry count is read first because the two gated gains below depend on it. Being
    // ReadPlain, it is left out of both copies, so the workspace keeps its own count.
    std::vector<ParameterRow> rows{
        row(set, ws, dev, &AxisData::NumOfSetEntries, ReadPlain),
        row(set + 1, ws, dev, &AxisData::Desc, ReadWriteCopy),
        // Drive and motor type names go with their database files.
        row(set + 2, ws, dev, &AxisData::PowerSectionDriveType, ReadCopy),
        row(set + 3, ws, dev, &AxisData::MotorType, ReadCopy),
    };
    // The sub comes from the position in setSubs: the first field gets 4 and the 23rd gets 0x1A.
    // Inserting or moving a field shifts the object of every field after it.
    std::int32_t sub = 4;
    for (auto field : setSubs) {
        // These two lack the Write bit: a download reads them back from the device instead of
        // setting them.
        const bool readOnly = field == &AxisData::ResolverPoles || field == &AxisData::MotorPolesToResolverPoles;
        rows.push_back(row(set + sub++, ws, dev, field, readOnly ? std::uint8_t(Read | ReadBack | Copy) : ReadWriteCopy));
    }
    // The threshold is one below the sub, so sub 0x1B (27) needs a count above 26. A device that
    // reports 26 entries gets neither of the two gains.
    rows.push_back(row(set + 0x1B, ws, dev, &AxisData::VelocityControlPGainOff, ReadWriteCopy, Gate::SetEntries, 0, 26));
    rows.push_back(row(set + 0x1C, ws, dev, &AxisData::VelocityControlIGainOff, ReadWriteCopy, Gate::SetEntries, 0, 27));

    rows.push_back(row(motion, ws, dev, &AxisData::NumOfMotionCtrlEntries, ReadPlain));
    sub = 1;
    // Here too the list position gives the sub, starting at 1. Subs below 0x0E are transferred
    // always and their threshold is not looked at; sub 0x0E has threshold 13 and so needs at least
    // 14 entries.
    for (auto field : AxisMotionControlParameters) {
        const Gate gate = sub >= 0x0E ? Gate::MotionEntries : Gate::Always;
        rows.push_back(row(motion + sub, ws, dev, field, ReadWriteCopy, gate, 0, sub - 1));
        ++sub;
    }
    for (int p = 0; p < 4; ++p) {
        using S = ProfileSlot;
        // Sixteen subs are set aside for each profile, so the names lie at subs 1, 0x11, 0x21 and
        // 0x31.
        rows.push_back(row(profiles + 1 + 0x10 * p, ws.Profile[p], dev.Profile[p], &S::Name, ReadWriteCopy));
    }
    return rows;
}

// The counts are read from the device image at the moment of the call, so the answer for the same
// row can change as an upload fills that image.
bool GateOpen(const ParameterRow& row)
{
    const CommData& d = deviceComm();
    const bool supported = shared().DeviceProfile != 0;
    const int sub = row.key & 0xFF;
    switch (row.gate) {
    case Gate::Always: return true;
    case Gate::StoreSub: return d.StoreLargestSupSubIndex >= sub;
    case Gate::RestoreSub: return d.RestoreLargestSupSubIndex >= sub;
    case Gate::ConfigSub: return d.NumberOfSupportedEntries >= sub;
    case Gate::ServerSdo:
        // A supported device opens every item whatever the number of SDOs says, but the entry
        // count still limits the subs. Sub 0 is exempt since it carries that count itself. With
        // one server SDO on an unsupported device, item 1 stays closed even for sub 0.
        return (row.item < d.NumOfServerSdos || supported)
               && (sub == 0 || d.ServerSdoPar[row.item].NumOfSupEntries >= sub);
    case Gate::ReceivePdo:
        return (row.item < d.NumOfRxPdos || supported)
               && (sub == 0 || d.ReceivePdo[row.item].NumOfSupportedEntries >= sub);
    case Gate::TransmitPdo:
        return (row.item < d.NumOfTxPdos || supported)
               && (sub == 0 || d.TransmitPdo[row.item].NumOfSupportedEntries >= sub);
    case Gate::SetEntries:
    case Gate::MotionEntries: {
        // The entry counts are the row's own axis's.
        const AxisData& a = model().DeviceAxes[std::clamp(axisOfKey(row.key, AxisSetKey), 0, 3)];
        const std::int32_t count = row.gate == Gate::SetEntries ? a.NumOfSetEntries : a.NumOfMotionCtrlEntries;
        return count > row.threshold;
    }
    }
    return false;
}

// With StoreLargestSupSubIndex at 1, the row of sub 2 is closed and its field is to become 0. Rows
// behind the other gates keep their old value when closed.
bool GateClears(const ParameterRow& row) { return row.gate == Gate::StoreSub || row.gate == Gate::RestoreSub; }

// The width must match the real type behind the pointer, since the cast relies on it. For Split
// only the half pointed to is cleared; the other half is a field of its own and needs its own
// call.
void ClearField(Width width, void* field)
{
    switch (width) {
    case Width::B: *static_cast<std::uint8_t*>(field) = 0; break;
    case Width::I: *static_cast<std::int16_t*>(field) = 0; break;
    case Width::L: *static_cast<std::int32_t*>(field) = 0; break;
    case Width::T:
    case Width::T16: static_cast<QString*>(field)->clear(); break;
    case Width::Split: *static_cast<std::int16_t*>(field) = 0; break;
    }
}

namespace {

void copyField(Width width, const void* from, void* to)
{
    switch (width) {
    case Width::B: *static_cast<std::uint8_t*>(to) = *static_cast<const std::uint8_t*>(from); break;
    case Width::I:
    case Width::Split: *static_cast<std::int16_t*>(to) = *static_cast<const std::int16_t*>(from); break;
    case Width::L: *static_cast<std::int32_t*>(to) = *static_cast<const std::int32_t*>(from); break;
    case Width::T:
    case Width::T16: *static_cast<QString*>(to) = *static_cast<const QString*>(from); break;
    }
}

// The node ID row shows the difference: it is copied towards the device image and skipped on the
// way back.
bool isCopied(const ParameterRow& r, bool toDevice)
{
    return (r.use & Copy) || (toDevice && (r.use & CopyToDevice));
}

void copyRows(const std::vector<ParameterRow>& rows, bool toDevice)
{
    for (const ParameterRow& r : rows) {
        if (!isCopied(r, toDevice))
            continue;
        if (toDevice)
            copyField(r.width, r.workspace, r.device);
        else
            copyField(r.width, r.device, r.workspace);
    }
}

// The rows are built anew for each copy, so they point at the current model data. Only axes 0 to 2
// are copied; a fourth axis stays untouched on both sides.
void copyAll(bool toDevice)
{
    copyRows(CommunicationRows(), toDevice);
    copyRows(ModuleRows(), toDevice);
    for (int a = 0; a < 3; ++a)
        copyRows(AxisRows(a), toDevice);
    ModelData& m = model();
    UserParList& from = toDevice ? m.UserParReWrite : m.UserParReWriteDevice;
    UserParList& to = toDevice ? m.UserParReWriteDevice : m.UserParReWrite;
    // The workspace list's count decides in both directions, limited by the elements that each
    // list really has. With a count of 5 and lists of 8 and 4 elements, 4 values are copied. Only
    // Value is carried over, the other members of an entry stay.
    const int n = std::min({m.UserParReWrite.count(), from.elementCount(), to.elementCount()});
    for (int i = 0; i < n; ++i)
        to[i].Value = from[i].Value;
}

} // namespace

void CopyDeviceToWorkspace() { copyAll(false); }
// This changes the device image in memory, including its node ID, and transfers nothing to the
// device itself.
void CopyWorkspaceToDevice() { copyAll(true); }

} // namespace korvane::shell
