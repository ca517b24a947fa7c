#include "parameters/node_connection.h"

#include "comm/can_adapter.h"
#include "comm/comm_host.h"
#include "comm/comm_state.h"
#include "comm/node_id_change.h"
#include "comm/node_list.h"
#include "comm/node_probe.h"
#include "comm/parameter_transfer.h"
#include "comm/sdo_error_list.h"
#include "shell/core/busy_flag.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/option_flags.h"
#include "shell/core/shared_procedures.h"
#include "shell/ui/ui_service.h"
#include "shell/ui/window_services.h"

#include <cmath>
#include <utility>

namespace korvane::parameters {

namespace {

constexpr int EnterKey = 13;

// A probed name counts as a found node unless only the program's own module
// types are wanted and this is none of them.
bool acceptedDevice(const QString& name, const shell::Settings& settings)
{
    if (name.isEmpty())
        return false;
    const std::int32_t flags = settings.OptionMasks.OptionFlags;
    return !(flags & shell::OptionSearchVokOnly) || comm::IsDevicePresent() != 0;
}

// The device image and the workspace forget the device-information fields of
// a node that stopped answering.
void forgetDevice(shell::ModelData& m)
{
    m.DeviceComm.NodeID = 0;
    for (shell::CommData* comm : {&m.DeviceComm, &m.WorkspaceComm}) {
        comm->DeviceType = 0;
        comm->DeviceName.clear();
        comm->HWVersion.clear();
        comm->SWVersion.clear();
    }
}

// A node that did not answer while the image holds another one: the image
// keeps that node, but what the device information shows for the node asked
// for (the image's type, the workspace's name and versions) came from no
// device there and goes.
void forgetShownDevice(shell::ModelData& m)
{
    m.DeviceComm.DeviceType = 0;
    m.WorkspaceComm.DeviceType = 0;
    m.WorkspaceComm.DeviceName.clear();
    m.WorkspaceComm.HWVersion.clear();
    m.WorkspaceComm.SWVersion.clear();
}

// The question after a connection, unless the caller actualizes on its own.
void offerActualize(const shell::ModelData& model)
{
    comm::host().processEvents();
    const QString text = QStringLiteral("You are connected to NODE %1\rWould you actualize workspace?")
                             .arg(model.DeviceComm.NodeID);
    if (shell::showMessage(text, QStringLiteral("New connection"), shell::MsgIcon::Question,
                           shell::MsgButtons::YesNo)
        == shell::MsgResult::Yes)
        comm::ActualizeWorkspace();
}

} // namespace

ButtonTexts SearchButtonIdle()
{
    return {QStringLiteral("&Search all devices"), QStringLiteral("Search all devices on the CAN-Bus"),
            QStringLiteral("Searches all devices on the CAN-Bus")};
}

ButtonTexts SearchButtonStop()
{
    return {QStringLiteral("&Stop search"), QStringLiteral("Stop search for devices"),
            QStringLiteral("Stop search for all connected devices")};
}

int MaxNodeNumber() { return comm::NodeIdChange::MaxNode(); }

bool ValidNodeNumber(std::int64_t node) { return node >= 1 && node <= MaxNodeNumber(); }

QString NodeIdHint(const shell::ModelData& model)
{
    return QStringLiteral("Device NODE: %1  Limit: 1 - 127").arg(model.DeviceComm.NodeID);
}

NodeConnection::NodeConnection(comm::NodeList& nodes, shell::ModelData& model, shell::SharedState& shared,
                               comm::ComSetup& comSetup, monitor::ConfigurationWordReads& reads)
    : showStatus([](const QString& text) { shell::SetStatusText(text); }),
      showBaudrateText([](const QString& text) {
          if (shell::WindowServices* services = shell::windowServices())
              services->SetBaudrateText(text);
      }),
      nodes_(nodes),
      model_(model),
      shared_(shared),
      comSetup_(comSetup),
      reads_(reads)
{
}

void NodeConnection::status(const QString& text) const
{
    if (showStatus)
        showStatus(text);
}

void NodeConnection::refresh() const
{
    if (refreshForm)
        refreshForm();
}

void NodeConnection::showBaudrate(std::int16_t rate) const
{
    comSetup_.Baudrate = rate;
    if (showBaudrateText)
        showBaudrateText(QStringLiteral("%1 kBaud on LPT%2").arg(rate).arg(comSetup_.Port + 1));
}

bool NodeConnection::openOrGoOffline() const
{
    if (comm::OpenCan())
        return true;
    shared_.Online = false;
    return false;
}

bool NodeConnection::connectWorkspaceNode()
{
    if (busy_)
        return true;
    const shell::BusyFlag busy(busy_);
    if (shared_.Settings.OptionMasks.OptionFlags & shell::OptionAutoActualize) {
        if (!connect(true))
            return false;
        comm::ActualizeWorkspace();
    } else if (!connect(false)) {
        return false;
    }
    if (shared_.DeviceProfile != 0)
        shell::monitorServices().CheckDeviceClock();
    return true;
}

bool NodeConnection::Online() const { return shared_.Online; }

std::int32_t NodeConnection::DeviceProfile() const { return shared_.DeviceProfile; }

bool NodeConnection::Master() const { return shared_.Master == 1; }

void NodeConnection::SearchDevice(bool withoutquestion)
{
    if (busy_)
        return;
    const shell::BusyFlag busy(busy_);
    connect(withoutquestion);
}

bool NodeConnection::connect(bool withoutquestion)
{
    shell::SharedState& s = shared_;
    shell::ModelData& m = model_;
    if (s.Settings.Offline != 0)
        return true;
    const std::int32_t node = m.WorkspaceComm.NodeID;
    if (!ValidNodeNumber(node)) {
        // No such node: nothing is probed or connected.
        s.Online = false;
        s.ProfilesInDevice = 0;
        refresh();
        return true;
    }

    // A node that does not answer at the rate windows drive axes at (a busy
    // bus, a module switched off) is searched at other rates only once those
    // windows have closed: process data never moves to another rate.
    const std::int16_t rate = comm::DetectBaudrate(shell::MayMoveConnection);
    if (rate == comm::RateSearchKept) {
        refresh();
        return false;
    }
    // The I/O words count as the module's again only once the poll has read them.
    reads_.forget();
    bool found = false;
    QString name;
    if (rate == 0) {
        comm::AddSdoError(0, 1, shell::SdoErrorBaudrate);
    } else {
        showBaudrate(rate);
        comm::ProbeOutcome probe;
        name = comm::ProbeNode(static_cast<std::int16_t>(node), &probe);
        if (name.isEmpty())
            shell::showMessage(comm::ProbeFailureText(static_cast<std::int16_t>(node), probe),
                               QStringLiteral("CAN Error"), shell::MsgIcon::Exclamation);
        found = acceptedDevice(name, shared_.Settings);
    }

    comm::NodeList& list = nodes_;
    if (found) {
        // Counted once however often it is found.
        if (!list.listed(node))
            list.countOne();
        list.add(node, name);
        s.Online = true;
        if (openOrGoOffline()) {
            comm::UploadAllParameters();
            if (!withoutquestion && s.DeviceProfile != 0)
                offerActualize(model_);
        }
    } else {
        if (list.listed(node)) {
            list.remove(node);
            list.uncountOne();
        }
        s.Online = false;
        s.ProfilesInDevice = 0;
        if (m.DeviceComm.NodeID == node)
            forgetDevice(model_);
        else
            forgetShownDevice(model_);
    }
    refresh();
    return true;
}

void NodeConnection::SearchAllBtn_Click()
{
    if (searching_) {
        searching_ = false;
        if (showSearchButton)
            showSearchButton(SearchButtonIdle());
        return;
    }
    if (busy_ || !shell::MayMoveConnection())
        return;
    const shell::BusyFlag busy(busy_);
    shell::SharedState& s = shared_;
    const std::int32_t workspaceNode = model_.WorkspaceComm.NodeID;
    const bool wasConnected = s.Online && ValidNodeNumber(workspaceNode);
    searching_ = true;
    if (showSearchButton)
        showSearchButton(SearchButtonStop());

    comm::NodeList& list = nodes_;
    list.restartCount();
    const std::int16_t rate = comm::DetectBaudrate();
    if (rate == 0) {
        comm::AddSdoError(0, 1, shell::SdoErrorBaudrate);
    } else {
        showBaudrate(rate);
        const int maxNode = MaxNodeNumber();
        for (int id = 1; id <= maxNode && searching_; ++id) {
            const QString name = comm::ProbeNode(static_cast<std::int16_t>(id));
            list.takeProbe(id, name, acceptedDevice(name, shared_.Settings));
            status(list.searchProgressText(id, maxNode));
        }
        status(QStringLiteral("Search for connected devices finished.  %1 device(s) found").arg(list.count()));
    }

    // The probes left the adapter on the last node they tried: Send and Store
    // must reach the connected node again. Not connected, the adapter goes
    // back to the workspace node too: left on the last node probed, the poll
    // would go on asking that node while the window shows another. Once
    // there, a workspace node the search found is found connected by the
    // poll, and process data, which never leaves an adapter a search opened,
    // can drive it.
    if (wasConnected) {
        comm::SelectCanNode(static_cast<std::int16_t>(workspaceNode));
        openOrGoOffline();
    } else {
        if (rate != 0) {
            if (ValidNodeNumber(workspaceNode)) {
                comm::SelectCanNode(static_cast<std::int16_t>(workspaceNode));
                comm::OpenCan();
            } else {
                comm::CloseCan();
            }
        }
        s.Online = false;
    }
    if (showSearchButton)
        showSearchButton(SearchButtonIdle());
    refresh();
    searching_ = false;
}

NodeConnection::NodeState NodeConnection::nodeState() const
{
    return {model_.WorkspaceComm.NodeID, shared_.WorkspaceChanged};
}

QString NodeConnection::IDTxt_Change(const QString& text)
{
    if (text.isEmpty())
        return text;
    if (!nodeEdit_ || nodeEdit_->left != nodeState())
        nodeEdit_ = NodeEdit{nodeState(), {}};
    shell::ModelData& m = model_;
    const double value = shell::Clamp(shell::LeadingNumber(text), 0.0, static_cast<double>(MaxNodeNumber()));
    if (value != m.WorkspaceComm.NodeID)
        shared_.WorkspaceChanged = true;
    m.WorkspaceComm.NodeID = static_cast<std::int32_t>(std::nearbyint(value));
    nodeEdit_->left = nodeState();
    return QString::number(value);
}

void NodeConnection::IDTxt_LostFocus()
{
    shell::SharedState& s = shared_;
    shell::ModelData& m = model_;
    std::optional<NodeEdit> edit = std::exchange(nodeEdit_, std::nullopt);
    if (edit && edit->left != nodeState())
        edit.reset();
    const bool toAnotherNode = !busy_ && s.Settings.Offline == 0 && ValidNodeNumber(m.WorkspaceComm.NodeID)
                               && m.WorkspaceComm.NodeID != m.DeviceComm.NodeID;
    const auto keepAsBefore = [&] {
        if (edit) {
            m.WorkspaceComm.NodeID = edit->before.node;
            s.WorkspaceChanged = edit->before.workspaceChanged;
        }
        if (showNodeText)
            showNodeText(QString::number(m.WorkspaceComm.NodeID));
        refresh();
    };
    if (toAnotherNode && !shell::MayMoveConnection()) {
        keepAsBefore();
        return;
    }
    if (showNodeText)
        showNodeText(QString::number(m.WorkspaceComm.NodeID));
    if (!busy_ && !comm::CheckDevice() && s.Settings.Offline == 0) {
        if (!connectWorkspaceNode()) {
            keepAsBefore();
            return;
        }
        // The next poll sets it again from its presence check.
        s.Online = false;
    }
    s.WorkspaceChanged = true;
}

void NodeConnection::AllDevicesCbo_Click(int selectedNode)
{
    if (SkipDeviceListClick) {
        SkipDeviceListClick = false;
        return;
    }
    if (selectedNode <= 0)
        return;
    // The click begins its own edit.
    nodeEdit_ = NodeEdit{nodeState(), {}};
    model_.WorkspaceComm.NodeID = selectedNode;
    nodeEdit_->left = nodeState();
    const QString text = QString::number(selectedNode);
    if (showNodeText)
        showNodeText(text);
    IDTxt_Change(text);
    IDTxt_LostFocus();
}

void NodeConnection::AllDevicesCbo_KeyDown(int keyCode, int selectedNode)
{
    if (keyCode == EnterKey)
        AllDevicesCbo_Click(selectedNode);
    else
        SkipDeviceListClick = true;
}

void NodeConnection::ClearDeviceListBtn_Click()
{
    nodes_.clear(MaxNodeNumber());
    refresh();
}

void NodeConnection::OfflineChk_Click(int value)
{
    if (value != 0)
        shell::axisServices().AbortAutoPhasing();
    shared_.Settings.Offline = value;
    if (enableSearchButton)
        enableSearchButton(value == 0);
    // Going online again would search the bit rate away from the one windows
    // drive axes at, and their closing was cancelled: still offline.
    if (value == 0 && !connectWorkspaceNode()) {
        shared_.Settings.Offline = 1;
        if (enableSearchButton)
            enableSearchButton(false);
        if (showOffline)
            showOffline(true);
    }
}

void NodeConnection::MasterChk_Click(bool checked)
{
    shared_.Master = checked ? 1 : 0;
    // The guarding object is opened with or without remote requests.
    openOrGoOffline();
}

void NodeConnection::InterpretBtn_Click(std::int32_t windowLeft, std::int32_t windowTop, std::int32_t windowHeight)
{
    shell::WindowServices* services = shell::windowServices();
    if (services == nullptr)
        return;
    auto* decoder = dynamic_cast<shell::EmergencyDecoderForm*>(&services->ensureForm(shell::FormId::CANErrorFrm));
    if (decoder != nullptr && !decoder->Active()) {
        decoder->TopStartup = windowTop + windowHeight;
        decoder->LeftStartup = windowLeft;
    }
    services->ShowForm(shell::FormId::CANErrorFrm, true);
    if (focusWindow)
        focusWindow();
}

} // namespace korvane::parameters
