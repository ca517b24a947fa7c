/*
 * Searches the CAN bus for nodes and moves the connected node to another node-ID and bit rate.
 * DetectRate has to run before Search, which publishes the rate left in NewBaudrate. Search fills
 * the shared node list, and Apply consults that list to refuse an ID another node holds. Both
 * retarget the shared adapter, and progress reaches the window only through the optional
 * callbacks.
 */
#include "comm/node_id_change.h"

#include "comm/can_adapter.h"
#include "comm/comm_state.h"
#include "comm/com_setup.h"
#include "comm/nmt_send.h"
#include "comm/node_list.h"
#include "comm/node_probe.h"
#include "comm/sdo_error_list.h"
#include "comm/sdo_procedures.h"
#include "comm/single_object.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/shared_procedures.h"
#include "shell/core/workspace_defaults.h"
#include "shell/ui/ui_service.h"

#include <algorithm>
#include <cmath>

namespace korvane::comm {

namespace {

// Device list entries 1..127 exist; anything else is left alone.
bool validListId(int id)
{
    return id >= 1 && id <= 127;
}

} // namespace

int NodeIdChange::MaxNode()
{
    return std::clamp<int>(commState().shared().Settings.MaxNumOfNodes, 1, 127);
}

int NodeIdChange::WorkspaceNode() { return commState().model().WorkspaceComm.NodeID; }

bool NodeIdChange::NodeStateAllowsChange()
{
    const std::int32_t state = commState().shared().NodeState;
    // Of the CANopen state codes, 127 (pre-operational) passes, while 4 (stopped) and 5
    // (operational) are refused; values up to 3 pass too.
    return !(state > 3 && state != 127);
}

QString NodeIdChange::ClampNodeText(const QString& text)
{
    const double v = shell::LeadingNumber(text);
    // The fraction is dropped before the clamp: with a MaxNode of 127, a leading 12.7 gives 12,
    // 0.9 gives 1 and 300 gives 127.
    const double clamped = shell::Clamp(std::trunc(v), 1.0, static_cast<double>(MaxNode()));
    return QString::number(static_cast<int>(clamped));
}

void NodeIdChange::status(const QString& text) const
{
    if (showStatus)
        showStatus(text);
}

bool NodeIdChange::MaySearch() { return shell::MayMoveConnection(); }

std::int16_t NodeIdChange::DetectRate()
{
    NewBaudrate = DetectBaudrate();
    if (NewBaudrate == 0)
        AddSdoError(0, 1, shell::SdoErrorBaudrate);
    return NewBaudrate;
}

bool NodeIdChange::Search()
{
    NodeList& list = nodeList();
    list.restartCount();
    commState().ComFrm.Baudrate = NewBaudrate;
    if (showBaudrate)
        showBaudrate();
    const int maxNode = MaxNode();
    bool stopped = false;
    for (int id = 1; id <= maxNode; ++id) {
        const QString name = ProbeNode(static_cast<std::int16_t>(id));
        list.takeProbe(id, name, !name.isEmpty());
        status(list.searchProgressText(id, maxNode));
        // Asked only after the probe is in the list, so a stopped search keeps the result of its
        // last ID.
        if (continueSearch && !continueSearch()) {
            stopped = true;
            break;
        }
        if (showProgress)
            showProgress(id * 100 / maxNode);
    }
    // The last probe left the adapter open for whatever node it found.
    const auto workspaceNode = static_cast<std::int16_t>(commState().model().WorkspaceComm.NodeID);
    // While online a failed probe has already gone back to the workspace node, so this mostly
    // matters after a node was found or when offline.
    if (adapter().CanNodeId != workspaceNode) {
        adapter().CanNodeId = workspaceNode;
        OpenCan();
    }
    return !stopped;
}

NodeIdChange::Outcome NodeIdChange::Apply(int newId, int baudIndex)
{
    shell::ModelData& m = commState().model();
    shell::SharedState& s = commState().shared();
    const int maxNode = MaxNode();
    newId = std::clamp(newId, 1, maxNode);
    baudIndex = std::clamp(baudIndex, 0, BaudEntryCount - 1);
    // The node's own ID passes although it is listed, so that the bit rate alone can be changed.
    if (nodeList().listed(newId) && newId != m.WorkspaceComm.NodeID) {
        shell::showMessage(QStringLiteral("Node-ID already exists!"), QStringLiteral("Node-ID Error"),
                           shell::MsgIcon::Exclamation);
        return Outcome::IdExists;
    }
    if (!shell::MayMoveConnection())
        return Outcome::Refused;
    // The rate index goes above the low byte and the ID into it: index 2 with ID 5 gives 2 * 256 +
    // 5 = 517.
    const std::int32_t value = baudIndex * 256 + newId;
    if (WriteObject(NodeIdBaudKey, value, s.Settings.SDOSTimeOut) != 0) {
        shell::showMessage(QStringLiteral("Could not change ID and Baudrate!"),
                           QStringLiteral("CANopen SDO-Communication"), shell::MsgIcon::Exclamation);
        return Outcome::WriteFailed;
    }
    m.WorkspaceComm.NodeID = newId;
    if (writing)
        writing(true);
    status(QStringLiteral("Reset Node (That can take some seconds)"));
    SendNmtCommand(NmtModeResetNode);   // to the old node-ID still in CanNodeId
    // Sets only the adapter's target; reconnecting is left to searchDevice below.
    adapter().CanNodeId = static_cast<std::int16_t>(newId);
    adapter().CanBaudIndex = static_cast<std::int16_t>(baudIndex);
    if (writing)
        writing(false);

    // Read before DeviceComm takes the new ID. Removing comes before adding, so an unchanged ID
    // ends up listed.
    const int oldId = m.DeviceComm.NodeID;
    if (validListId(oldId))
        nodeList().remove(oldId);
    nodeList().add(newId, m.DeviceComm.DeviceName);
    m.DeviceComm.NodeID = m.WorkspaceComm.NodeID;
    commState().ComFrm.Baudrate = BaudEntryRate(baudIndex);
    if (showBaudrate)
        showBaudrate();
    status(QStringLiteral("Search device again"));
    if (searchDevice)
        searchDevice();
    shell::RefreshOpenForms();
    return Outcome::Changed;
}

} // namespace korvane::comm
