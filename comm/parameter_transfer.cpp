#include "comm/parameter_transfer.h"

#include "comm/comm_host.h"
#include "comm/comm_state.h"
#include "comm/command_route.h"
#include "comm/error_history.h"
#include "comm/held_objects.h"
#include "comm/node_probe.h"
#include "comm/owed_to_modules.h"
#include "comm/parameter_map.h"
#include "comm/sdo_error_list.h"
#include "comm/sdo_procedures.h"
#include "comm/single_object.h"
#include "shell/core/device_profiles.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/object_key.h"
#include "shell/core/poll_pause.h"
#include "shell/core/runtime_error_numbers.h"
#include "shell/core/shared_procedures.h"
#include "shell/core/workspace_defaults.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

namespace korvane::comm {

namespace {

ModuleIdentitySink& identitySink()
{
    static ModuleIdentitySink sink;
    return sink;
}

constexpr int AxisRecords = 4;
constexpr double StoreTimeout = 5.0;
const QString MessageTitle = QStringLiteral("CANopen SDO-Communication");

// The poll, the display timer and the cursor stay off while a bulk transfer
// runs, and come back on every way out; the poll comes back on in any case.
class BulkTransfer {
public:
    explicit BulkTransfer(bool marksWorkspaceChanged) : marksChanged_(marksWorkspaceChanged)
    {
        host().setBusy(true);
    }
    ~BulkTransfer()
    {
        host().setBusy(false);
        if (marksChanged_)
            commState().shared().WorkspaceChanged = true;
    }
    BulkTransfer(const BulkTransfer&) = delete;
    BulkTransfer& operator=(const BulkTransfer&) = delete;

private:
    shell::PollPause pause_{shell::PollPause::PollFlag::OnAfterwards};
    bool marksChanged_;
};

QString toT16(const QString& text) { return text.left(16).leftJustified(16, ' '); }

void readRow(const ParameterRow& row)
{
    if (!GateOpen(row)) {
        if (GateClears(row))
            ClearField(row.width, row.device);
        return;
    }
    if (row.use & ReadPlain) {
        std::int32_t value = 0;
        if (ReadSdoValue(row.key, value, commState().shared().Settings.SDOVTimeOut) != 0)
            value = 0;
        *static_cast<std::int32_t*>(row.device) = value;
        return;
    }
    switch (row.width) {
    case Width::B: ReadObject(row.key, *static_cast<std::uint8_t*>(row.device)); break;
    case Width::I: ReadObject(row.key, *static_cast<std::int16_t*>(row.device)); break;
    case Width::L: ReadObject(row.key, *static_cast<std::int32_t*>(row.device)); break;
    case Width::T: ReadObject(row.key, *static_cast<QString*>(row.device)); break;
    case Width::T16: {
        QString text;
        ReadObject(row.key, text);
        *static_cast<QString*>(row.device) = toT16(text);
        break;
    }
    case Width::Split: {
        std::int32_t value = 0;
        ReadObject(row.key, value);
        *static_cast<std::int16_t*>(row.device) = static_cast<std::int16_t>(value >> 16);
        *static_cast<std::int16_t*>(row.deviceLow) = static_cast<std::int16_t>(value & 0xFFFF);
        break;
    }
    }
}

void writeRow(const ParameterRow& row)
{
    if (!GateOpen(row))
        return;
    switch (row.width) {
    case Width::B:
        WriteObject(row.key, *static_cast<const std::uint8_t*>(row.workspace), static_cast<std::uint8_t*>(row.device));
        break;
    case Width::I:
    case Width::Split:
        WriteObject(row.key, *static_cast<const std::int16_t*>(row.workspace), static_cast<std::int16_t*>(row.device));
        break;
    case Width::L:
        WriteObject(row.key, *static_cast<const std::int32_t*>(row.workspace), static_cast<std::int32_t*>(row.device));
        break;
    case Width::T:
    case Width::T16:
        WriteObject(row.key, *static_cast<const QString*>(row.workspace), static_cast<QString*>(row.device));
        break;
    }
}

template <class T>
bool fieldsDiffer(const ParameterRow& row)
{
    return *static_cast<const T*>(row.workspace) != *static_cast<const T*>(row.device);
}

// Whether writeRow would write the row: its gate is open and the workspace differs from the device image.
bool rowWouldBeWritten(const ParameterRow& row)
{
    if (!GateOpen(row))
        return false;
    switch (row.width) {
    case Width::B: return fieldsDiffer<std::uint8_t>(row);
    case Width::I:
    case Width::Split: return fieldsDiffer<std::int16_t>(row);
    case Width::L: return fieldsDiffer<std::int32_t>(row);
    case Width::T:
    case Width::T16: return fieldsDiffer<QString>(row);
    }
    return false;
}

// A window that drives the row's axis holds its object: the row stays off
// the device, and a row that differs is listed as kept, with the reason.
bool keptByItsWindow(std::int32_t key, bool wouldBeWritten)
{
    const std::optional<HeldBy> by = holderOf(key);
    if (!by)
        return false;
    if (wouldBeWritten)
        AddSdoError(key, keptCode(*by), shell::SdoErrorWrite);
    return true;
}

void readRows(const std::vector<ParameterRow>& rows)
{
    for (const ParameterRow& row : rows) {
        if (row.use & Identity)
            continue;
        if (row.use & ErrorField)
            ReadErrorField();
        else if (row.use & (Read | ReadPlain))
            readRow(row);
    }
}

// A failed 0x1000 read or a wrong 0x100B answer ends the transfer with its message.
bool identityConfirmed()
{
    shell::ModelData& m = commState().model();
    if (ReadObject(0x100000, m.DeviceComm.DeviceType) != 0) {
        host().information(QStringLiteral("No answer from Node-ID ") + QString::number(m.WorkspaceComm.NodeID),
                           MessageTitle);
        commState().shared().Online = false;
        return false;
    }
    ReadObject(0x100B00, m.DeviceComm.NodeID);
    m.DeviceComm.NodeID &= 0xFF;
    if (m.DeviceComm.NodeID != m.WorkspaceComm.NodeID) {
        host().information(QStringLiteral("Device had not returned a correct NODE-ID ")
                               + QString::number(m.WorkspaceComm.NodeID),
                           MessageTitle);
        m.DeviceComm.NodeID = 0;
        return false;
    }
    return true;
}

// Axes the records can hold; a device reporting more is a recorded run-time error.
int axisCount(std::uint8_t axesNum)
{
    if (axesNum > AxisRecords)
        AddSdoError(0, 0, shell::SdoErrorRuntime, 1, 0, shell::OverflowError);
    return std::min<int>(axesNum, AxisRecords);
}

bool isText(const QVariant& v) { return v.typeId() == QMetaType::QString; }

// Text entries hold texts on both sides, number entries numbers.
void alignUserValueTypes(const shell::UserPar& entry, QVariant& workspace, QVariant& device)
{
    if (entry.Type == 1) {
        if (!isText(workspace))
            workspace = workspace.toString();
        if (!isText(device))
            device = device.toString();
        return;
    }
    if (isText(workspace))
        workspace = shell::SafeCDbl(workspace);
    if (isText(device))
        device = shell::SafeCDbl(device);
}

QString trimmedText(const QByteArray& buffer)
{
    qsizetype end = buffer.size();
    while (end > 0 && buffer[end - 1] == ' ')
        --end;
    return QString::fromLatin1(buffer.constData(), end);
}

// The axis (0 the first) whose load-level scale `key` is, or -1.
int loadScaleAxis(std::int32_t key)
{
    for (int axis = 0; axis < HeldAxes; ++axis)
        if (key == shell::axisKey(0x201016, axis) || key == shell::axisKey(0x201017, axis))
            return axis;
    return -1;
}

void uploadUserValues()
{
    shell::ModelData& m = commState().model();
    const shell::Settings& settings = commState().shared().Settings;
    const int n = std::min(m.UserParReWrite.count(), m.UserParReWriteDevice.elementCount());
    for (int i = 0; i < n; ++i) {
        shell::UserPar& entry = m.UserParReWrite[i];
        if (entry.Index == 0)
            continue;
        QVariant& device = m.UserParReWriteDevice[i].Value;
        alignUserValueTypes(entry, entry.Value, device);
        if (entry.Safety == 1) {
            ReadObject(entry.Index, device);
            if (isText(device))
                device = RemoveControlChars(device.toString());
        } else if (isText(device)) {
            QByteArray buffer(TextBufferLength, ' ');
            ReadSdoString(entry.Index, TextBufferLength, buffer, settings.SDOSTimeOut);
            device = RemoveControlChars(trimmedText(buffer));
        } else {
            std::int32_t value = 0;
            ReadSdoValue(entry.Index, value, settings.SDOVTimeOut);
            device = static_cast<double>(value);
        }
        // As for the axis rows: a negative scale of a protection the start-up
        // window holds off or owes is not the scale, and a later Send must not
        // write it back as one.
        const int axis = loadScaleAxis(entry.Index);
        if (axis >= 0 && !isText(device) && (protectionHeldOff(axis) || protectionOwed(axis)))
            device = std::abs(device.toDouble());
    }
}

bool userValuesDiffer(const QVariant& a, const QVariant& b)
{
    if (isText(a) != isText(b))
        return true;
    return isText(a) ? a.toString() != b.toString() : a.toDouble() != b.toDouble();
}

// The number a 32-bit object takes from a user value: a number as it is,
// within 32 bits, a text as its first four bytes, the lowest first.
std::int32_t numberTaken(const QVariant& value)
{
    if (!isText(value))
        return static_cast<std::int32_t>(shell::Clamp(value.toDouble(), -2147483648.0, 2147483647.0));
    const QByteArray bytes = value.toString().toLatin1().left(4);
    std::uint32_t number = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        number |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i])) << (8 * i);
    return static_cast<std::int32_t>(number);
}

// Whether `value` written to `key` makes the module store parameters: the
// signature to a store object, as a number or as a text.
bool storesParameters(std::int32_t key, const QVariant& value)
{
    return (key & ~0xFF) == 0x101000 && numberTaken(value) == StoreSignature;
}

// A user value row that would store an axis whose protection is off stays
// off the device, listed as kept; its axes join `refusedStores`.
bool keptAsStoreWithProtectionOff(const shell::UserPar& entry, std::vector<int>& refusedStores)
{
    if (!storesParameters(entry.Index, entry.Value))
        return false;
    const std::vector<int> axes = protectionOffAxesStoredBy(entry.Index);
    if (axes.empty())
        return false;
    AddSdoError(entry.Index, KeptStoreWithProtectionOff, shell::SdoErrorWrite);
    for (int axis : axes)
        if (std::find(refusedStores.begin(), refusedStores.end(), axis) == refusedStores.end())
            refusedStores.push_back(axis);
    return true;
}

// A user value row that writes a PDO's COB-ID (one of a driven axis is kept
// by its window before this): one that gives this node another node's
// command or reply identifier goes out only when the user lets it, else it
// is listed as kept.
bool keptAsOtherNodesIdentifier(const shell::UserPar& entry)
{
    const std::optional<RoutePdo> pdo = RoutePdoOfKey(entry.Index);
    if (!pdo
        || MayTakeOtherNodesIdentifiers(pdo->route, OtherNodesIdentifierLines(*pdo, numberTaken(entry.Value),
                                                                              commState().model().DeviceComm.NodeID)))
        return false;
    AddSdoError(entry.Index, pdo->route == Route::Commands ? KeptCommandRoute : KeptReplyRoute, shell::SdoErrorWrite);
    return true;
}

// What the module took as a PDO's COB-ID, into the device image.
void readBackPdoCobId(std::int32_t key)
{
    const std::optional<RoutePdo> pdo = RoutePdoOfKey(key);
    std::int32_t cobId = 0;
    if (pdo && ReadObject(key, cobId) == 0)
        KeepPdoCobId(*pdo, cobId);
}

void downloadUserValues(std::vector<int>& refusedStores)
{
    shell::ModelData& m = commState().model();
    const shell::Settings& settings = commState().shared().Settings;
    const int n = std::min(m.UserParReWrite.count(), m.UserParReWriteDevice.elementCount());
    for (int i = 0; i < n; ++i) {
        shell::UserPar& entry = m.UserParReWrite[i];
        QVariant& device = m.UserParReWriteDevice[i].Value;
        if (entry.Index == 0 || !userValuesDiffer(entry.Value, device) || keptByItsWindow(entry.Index, true))
            continue;
        alignUserValueTypes(entry, entry.Value, device);
        if (keptAsStoreWithProtectionOff(entry, refusedStores) || keptAsOtherNodesIdentifier(entry))
            continue;
        if (entry.Safety == 1) {
            WriteObject(entry.Index, entry.Value, &device);
        } else if (isText(entry.Value)) {
            const QByteArray text = entry.Value.toString().toLatin1().left(TextBufferLength);
            // Unchecked: nothing recorded; the device value comes only from a read-back.
            WriteSdoString(entry.Index, static_cast<std::int32_t>(text.size()), text, settings.SDOSTimeOut);
            QByteArray buffer(TextBufferLength, ' ');
            if (ReadSdoString(entry.Index, TextBufferLength, buffer, settings.SDOSTimeOut) == 0)
                device = trimmedText(buffer);
        } else {
            std::int32_t value = numberTaken(entry.Value);
            WriteSdoValue(entry.Index, value, settings.SDOVTimeOut);
            if (ReadSdoValue(entry.Index, value, settings.SDOVTimeOut) == 0)
                device = static_cast<double>(value);
        }
        readBackPdoCobId(entry.Index);
    }
}

} // namespace

void ReadErrorField()
{
    shell::ModelData& m = commState().model();
    if (!commState().shared().Online)
        return;
    ReadObject(0x100300, m.DeviceComm.PreDefErrorField);
    ErrorHistory& history = errorHistories()[FieldHistory];
    history.clear();
    history.setChanged(true);
    // Subindices are one byte; the newest Size + 1 are read, the ring keeps Size.
    const int n = std::clamp<std::int32_t>(m.DeviceComm.PreDefErrorField, 0, 255);
    for (int sub = n; sub >= 1 && sub >= n - ErrorHistory::Size; --sub) {
        std::int32_t value = 0;
        if (ReadObject(0x100300 + sub, value) != 0)
            continue;
        ErrorHistoryEntry e;
        e.ErrorCode = value & 0xFFFF;
        e.Data[0] = static_cast<std::uint8_t>((value >> 16) & 0xFF);
        e.Data[1] = static_cast<std::uint8_t>((value >> 24) & 0xFF);
        history.push(e);
    }
}

std::int32_t ReadProfilesInDevice()
{
    const shell::ModelData& m = commState().model();
    if (commState().shared().DeviceProfile == 0)
        return 0;
    std::int32_t mask = 0;
    const int axes = std::min<int>(m.DeviceModul.AxesNum, 4);
    for (int a = 0; a < axes; ++a) {
        for (int p = 0; p < 4; ++p) {
            std::int32_t key = shell::axisKey(0x201202, a) + 0x10 * p;
            std::int32_t present = 0;
            ReadObject(key, present);
            if (present > 0)
                mask |= 1 << (4 * a + p);
        }
    }
    return mask;
}

void installModuleIdentitySink(ModuleIdentitySink sink)
{
    identitySink() = std::move(sink);
}

void UploadAllParameters()
{
    BulkTransfer bulk(true);
    shell::SharedState& s = commState().shared();
    shell::ModelData& m = commState().model();
    if (!s.Online || !identityConfirmed())
        return;
    // The axis count is the last node's until the module objects below are
    // read: the first poll must not read axes this node may not have.
    m.DeviceModul.AxesNum = 0;
    shell::monitorServices().PollDevice(true);

    ReadObject(0x100800, m.DeviceComm.DeviceName);
    ReadObject(0x100900, m.DeviceComm.HWVersion);
    ReadObject(0x100A00, m.DeviceComm.SWVersion);
    m.WorkspaceComm.DeviceType = m.DeviceComm.DeviceType;
    s.DeviceProfile = shell::DeviceProfileOf(m.DeviceComm.DeviceType);
    m.WorkspaceComm.DeviceName = m.DeviceComm.DeviceName;
    m.WorkspaceComm.HWVersion = m.DeviceComm.HWVersion;
    m.WorkspaceComm.SWVersion = m.DeviceComm.SWVersion;

    readRows(CommunicationRows());

    if (s.DeviceProfile != 0) {
        readRows(ModuleRows());
        shell::monitorServices().PollDevice(true);
        const int axes = axisCount(m.DeviceModul.AxesNum);
        for (int a = 0; a < axes; ++a) {
            readRows(AxisRows(a));
            // The negative scales are the start-up window's, only while it holds
            // the protection off or owes it to the module: the device image
            // keeps the scales themselves.
            if (protectionHeldOff(a) || protectionOwed(a)) {
                shell::AxisData& dev = m.DeviceAxes[a];
                dev.DriveLLScaleFactor = std::abs(dev.DriveLLScaleFactor);
                dev.MotorLLScaleFactor = std::abs(dev.MotorLLScaleFactor);
            }
        }
        s.ProfilesInDevice = ReadProfilesInDevice();
        ModuleIdentity identity;
        for (int k = 0; k < 3; ++k) {
            QString text;
            ReadObject(0x210101 + k, text);
            identity.ModulText[k] = toT16(text);
        }
        ReadObject(0x210003, identity.DSPVersion);
        if (identitySink())
            identitySink()(identity);
    } else {
        s.ProfilesInDevice = 0;
    }
    uploadUserValues();
}

void DownloadAllParameters()
{
    shell::SharedState& s = commState().shared();
    shell::ModelData& m = commState().model();
    bool identified = false;
    {
        BulkTransfer bulk(false);
        // The stores refused for an axis whose protection is off, in one box.
        std::vector<int> refusedStores;
        if (s.Online && identityConfirmed()) {
            identified = true;
            // The transmission type of a driven axis's transmit PDO is held.
            for (const ParameterRow& row : CommunicationRows()) {
                if ((row.use & Write) && !keptByItsWindow(row.key, rowWouldBeWritten(row)))
                    writeRow(row);
            }
            if (s.DeviceProfile != 0) {
                for (const ParameterRow& row : ModuleRows()) {
                    if (row.use & Write)
                        writeRow(row);
                }
                const int axes = std::min<int>(m.WorkspaceModul.AxesNum, AxisRecords);
                std::array<bool, AxisRecords> driveChanged{};
                std::array<bool, AxisRecords> motorChanged{};
                std::array<QString, AxisRecords> driveTypes;
                std::array<QString, AxisRecords> motorTypes;
                for (int a = 0; a < axes; ++a) {
                    const shell::AxisData& ws = m.WorkspaceAxes[a];
                    const shell::AxisData& dev = m.DeviceAxes[a];
                    driveChanged[a] = ws.PowerSectionDriveType != dev.PowerSectionDriveType;
                    driveTypes[a] = ws.PowerSectionDriveType;
                    motorChanged[a] = ws.MotorType != dev.MotorType;
                    motorTypes[a] = ws.MotorType;
                    for (const ParameterRow& row : AxisRows(a)) {
                        if (row.use & Write) {
                            if (!keptByItsWindow(row.key, rowWouldBeWritten(row)))
                                writeRow(row);
                        } else if (row.use & ReadBack) {
                            readRow(row);
                        }
                    }
                }
                auto typeSub = [&](int sub, QString shell::AxisData::*field) {
                    for (int a = 0; a < axes; ++a) {
                        const std::int32_t key = shell::axisKey(shell::AxisSetKey, a) + sub;
                        WriteObject(key, m.WorkspaceAxes[a].*field, &(m.DeviceAxes[a].*field));
                    }
                };
                const auto anyOfFirstThree = [](const std::array<bool, AxisRecords>& f) { return f[0] || f[1] || f[2]; };
                if (anyOfFirstThree(driveChanged) || s.SendDriveFile) {
                    if (host().downloadDriveFile(driveTypes, m.WorkspaceModul.AxesNum)) {
                        typeSub(2, &shell::AxisData::PowerSectionDriveType);
                        s.SendDriveFile = 0;
                    }
                }
                if (anyOfFirstThree(motorChanged) || s.SendMotorFile) {
                    if (host().downloadMotorFile(motorTypes, m.WorkspaceModul.AxesNum)) {
                        typeSub(3, &shell::AxisData::MotorType);
                        s.SendMotorFile = 0;
                    }
                }
                // A store would keep the negative scales of a protection held off for good.
                for (int a = 0; a < axes; ++a) {
                    if (!(driveChanged[a] || motorChanged[a]))
                        continue;
                    if (!protectionOffAxesStoredBy(0x101005 + a).empty())
                        refusedStores.push_back(a);
                    else
                        WriteObject(0x101005 + a, StoreSignature, StoreTimeout);
                }
                for (int a = 0; a < axes; ++a) {
                    shell::AxisData& dev = m.DeviceAxes[a];
                    const std::int32_t key = shell::axisKey(shell::AxisSetKey, a);
                    ReadObject(key + 0x10, dev.ResolverPoles);
                    ReadObject(key + 0x11, dev.MotorPolesToResolverPoles);
                    m.WorkspaceAxes[a].ResolverPoles = dev.ResolverPoles;
                    m.WorkspaceAxes[a].MotorPolesToResolverPoles = dev.MotorPolesToResolverPoles;
                }
            }
            downloadUserValues(refusedStores);
            if (!refusedStores.empty())
                refuseStoreWithProtectionOff(refusedStores);
        }
    }
    // Only a confirmed device may set the workspace's identity (a wrong-node
    // answer would otherwise make the workspace node 0).
    if (identified) {
        m.WorkspaceComm.NodeID = m.DeviceComm.NodeID;
        m.WorkspaceComm.DeviceType = m.DeviceComm.DeviceType;
        m.WorkspaceComm.ErrorReg = m.DeviceComm.ErrorReg;
        m.WorkspaceComm.DeviceName = m.DeviceComm.DeviceName;
        m.WorkspaceComm.HWVersion = m.DeviceComm.HWVersion;
        m.WorkspaceComm.SWVersion = m.DeviceComm.SWVersion;
    }
}

void SendWorkspaceToDevice()
{
    const shell::PollPause pause(shell::PollPause::PollFlag::Untouched);
    shell::RefreshOpenForms();
    DownloadAllParameters();
    shell::RefreshOpenForms();
    commState().shared().WorkspaceChanged = true;
}

void ActualizeWorkspace()
{
    if (!commState().shared().Online)
        return;
    host().setBusy(true);
    {
        const shell::PollPause pause(shell::PollPause::PollFlag::Untouched);
        shell::RefreshOpenForms();
        CopyDeviceToWorkspace();
        shell::RefreshOpenForms();
        commState().shared().WorkspaceChanged = true;
    }
    host().setBusy(false);
}

} // namespace korvane::comm
