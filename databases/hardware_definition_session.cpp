/*
 * Carries the hardware definition between the module and a local ini copy, and moves the program's
 * connection along when the definition changes the node. Load wraps the upload, which fetches the
 * file into path_ and parses it into definition. Send goes the other way through the download,
 * then resets the node, reconnects and refreshes the program's data. The type pickers keep
 * definition and the workspace axes in step.
 */
#include "databases/hardware_definition_session.h"

#include "comm/can_adapter.h"
#include "comm/comm_host.h"
#include "comm/nmt_send.h"
#include "comm/parameter_transfer.h"
#include "comm/sdo_procedures.h"
#include "databases/data_folder.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/workspace_defaults.h"
#include "shell/ui/ui_service.h"

#include <QFileInfo>

namespace korvane::databases {

namespace {

using shell::MsgIcon;
using shell::showMessage;

// Node states in which the module takes a new hardware definition.
bool stateTakesDefinition(std::int32_t state)
{
    // The answer only adds a hint to the message of a failed download; no transfer is held back by
    // it.
    return state == 0 || state == 3 || state == 127;
}

// Ties the busy state to a scope, so early returns clear it too. Send creates its own guard only
// after the one in the download has ended, so the two do not nest.
class BusyPointer {
public:
    BusyPointer() { comm::host().setBusy(true); }
    ~BusyPointer() { comm::host().setBusy(false); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

} // namespace

// path_ is set here so that the upload can take its folder from it and a download without an
// earlier upload has a file to write. The three references must outlive the session.
HardwareDefinitionSession::HardwareDefinitionSession(const QString& workFolder, comm::NodeList& nodes,
                                                     shell::ModelData& model, shell::SharedState& shared)
    : path_(workFolder + QStringLiteral("/tmp.ini")), nodes_(nodes), model_(model), shared_(shared)
{
}

HardwareDefinitionSession::~HardwareDefinitionSession()
{
    removeWorkingCopy(path_);
}

void HardwareDefinitionSession::status(const QString& text) const
{
    if (showStatus)
        showStatus(text);
}

void HardwareDefinitionSession::pickDriveType(int axis, const QString& type)
{
    // A negative axis becomes a huge index after the cast, which at() refuses instead of writing
    // outside the axes.
    definition.DefDriveTypes.at(static_cast<std::size_t>(axis)) = type;
    model_.WorkspaceAxes.at(static_cast<std::size_t>(axis)).PowerSectionDriveType = type;
}

void HardwareDefinitionSession::pickMotorType(int axis, const QString& type)
{
    definition.DefMotorTypes.at(static_cast<std::size_t>(axis)) = type;
    model_.WorkspaceAxes.at(static_cast<std::size_t>(axis)).MotorType = type;
}

void HardwareDefinitionSession::clearDriveType(int axis)
{
    const auto a = static_cast<std::size_t>(axis);
    definition.DefDriveTypes.at(a).clear();
    model_.WorkspaceAxes.at(a).PowerSectionDriveType = model_.DeviceAxes.at(a).PowerSectionDriveType;
}

void HardwareDefinitionSession::clearMotorType(int axis)
{
    const auto a = static_cast<std::size_t>(axis);
    definition.DefMotorTypes.at(a).clear();
    model_.WorkspaceAxes.at(a).MotorType = model_.DeviceAxes.at(a).MotorType;
}

bool HardwareDefinitionSession::Load()
{
    QString why;
    if (UploadHardwareDefinition(&why))
        return true;
    // The reason is added only when a fetched file could not be read. With no known module or a
    // failed transfer, why stays empty.
    QString text = QStringLiteral("Could not upload Hardware parameters");
    if (!why.isEmpty())
        text += QLatin1Char('\r') + why;
    showMessage(text, QStringLiteral("Parameter upload"), MsgIcon::Information);
    return false;
}

bool HardwareDefinitionSession::UploadHardwareDefinition(QString* why)
{
    if (shared_.DeviceProfile == 0)
        return false;
    path_ = prepareWorkingCopy(QFileInfo(path_).absolutePath(), QStringLiteral("tmp.ini"));
    std::int32_t result = 0;
    {
        // The block ends the busy state before a message box can open.
        BusyPointer busy;
        result = comm::ReadSdoFile(FileKey, path_, TransferTimeout);
    }
    if (result != 0) {
        showMessage(QStringLiteral("The HWfdefine.ini File could not be upload!"), QStringLiteral("Upload File"),
                    MsgIcon::Information);
        return false;
    }
    QString error;
    const bool read = definition.read(path_, &error);
    if (!read && why)
        *why = error;
    return read;
}

bool HardwareDefinitionSession::DownloadHardwareDefinition()
{
    QString error;
    // Stays -1 when the local write fails, so that skipping the transfer still counts as a failure
    // below.
    std::int32_t result = -1;
    {
        BusyPointer busy;
        if (definition.write(path_, &error))
            result = comm::WriteSdoFile(FileKey, path_, TransferTimeout);
    }
    if (result == 0)
        return true;
    QString text = QStringLiteral("The Hardware parameters could not be download!");
    if (!error.isEmpty())
        text += QLatin1Char('\r') + error;
    else if (!stateTakesDefinition(shared_.NodeState))
        text += QStringLiteral("\rThe device is not in the Preparing, Pre-Operational or Restart-Mode!");
    showMessage(text, QStringLiteral("Download File"), MsgIcon::Information);
    return false;
}

bool HardwareDefinitionSession::Send()
{
    shell::SharedState& s = shared_;
    shell::ModelData& m = model_;
    if (s.DeviceProfile == 0) {
        showMessage(QStringLiteral("VOK-Device not found"), QStringLiteral("Communication error"), MsgIcon::Critical);
        return false;
    }
    // The reset and the reconnection below may move the node and the rate.
    if (!shell::MayMoveConnection())
        return false;
    if (!definition.sendable() || !DownloadHardwareDefinition())
        return false;
    BusyPointer busy;
    status(QStringLiteral("Reset Node (That can take some seconds)"));
    comm::SendNmtCommand(comm::NmtModeResetNode);

    // Kept from before the reconnection, so that the list entry removed below is the one under the
    // ID used until now.
    const std::int32_t oldId = m.DeviceComm.NodeID;
    // With 5 in use and 12 in the definition, the workspace moves to 12, and entry 5 gives way to
    // 12. A definition ID of 0 leaves the workspace ID as it was.
    if (switchesNode(definition.DefNodeId)) {
        m.WorkspaceComm.NodeID = definition.DefNodeId;
        comm::SelectCanNode(static_cast<std::int16_t>(definition.DefNodeId));
    }
    comm::SelectBaudIndex(static_cast<std::int16_t>(definition.BaudIndex));
    comm::OpenCan();

    status(QStringLiteral("Send all data to device"));
    comm::SendWorkspaceToDevice();

    const std::int32_t newId = m.WorkspaceComm.NodeID;
    // Removing comes before adding: with an unchanged ID, the reverse order would delete the entry
    // just added.
    nodes_.remove(oldId);
    if (switchesNode(newId))
        nodes_.add(newId, m.DeviceComm.DeviceName);
    m.DeviceComm.NodeID = newId;

    status(QStringLiteral("Search device again"));
    if (searchDevice)
        searchDevice();
    status(QStringLiteral("Actualize all data"));
    comm::ActualizeWorkspace();
    shell::RefreshOpenForms();
    return true;
}

} // namespace korvane::databases
