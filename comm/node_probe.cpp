#include "comm/node_probe.h"

#include "comm/can_adapter.h"
#include "comm/can_messages.h"
#include "comm/comm_host.h"
#include "comm/comm_state.h"
#include "comm/sdo_procedures.h"
#include "comm/tavlink_api.h"
#include "shell/core/device_profiles.h"

#include <optional>

namespace korvane::comm {

namespace {
constexpr std::int32_t KeyDeviceType = 0x100000;
constexpr std::int32_t KeyDeviceName = 0x100800;
constexpr double GuardWait = 0.02;

enum class GuardAnswer { Came, Silent, RequestNotSent, Failed };

// The node the program shows must stay the one it talks to.
void reopenForWorkspaceNode()
{
    if (!commState().shared().Online)
        return;
    adapter().CanNodeId = static_cast<std::int16_t>(commState().model().WorkspaceComm.NodeID);
    OpenCan();
}

// Listens for the node's guarding frame. A guarding request goes out by
// reading the object in request mode, which sets the request only when the
// object holds no frame; every empty read sets it again once the one before
// has left. The node's 20 ms count from when a request left, not from the
// read: a bus busy with other frames, or a host that ran neither the program
// nor the adapter for a while, can hold it back longer, and a node that was
// never asked has not failed to answer. A request the bus has not taken
// within `sendLimit` tells nothing about the node.
GuardAnswer awaitGuardAnswer(const TavlinkApi& api, bool requesting, double sendLimit)
{
    CommHost& h = host();
    std::uint8_t buffer[8]{};
    bool requested = api.GetCANobj(ObjGuarding, buffer) == 0;
    const double start = h.now();
    std::optional<double> deadline;
    if (!requesting)
        deadline = start + GuardWait;
    // The wait ends with a look, not on the clock alone: a pause or an event
    // pass that ran past the deadline must not lose an answer that came in
    // during it.
    for (bool last = false; !last;) {
        const double now = h.now();
        if (!deadline && requested && !TransmitRequestPending(ObjGuarding))
            deadline = now + GuardWait;
        last = now >= (deadline ? *deadline : start + sendLimit);
        h.processEvents();
        const std::int16_t got = api.GetCANobj(ObjGuarding, buffer);
        if (got < 0)
            return GuardAnswer::Failed;
        if (got > 0)
            return GuardAnswer::Came;
        requested = true;
        if (!last)
            h.pause(0.001);
    }
    return deadline ? GuardAnswer::Silent : GuardAnswer::RequestNotSent;
}

QString failed(ProbeOutcome* outcome, ProbeEnd end, std::int32_t sdoResult = 0)
{
    if (outcome)
        *outcome = {end, sdoResult};
    return {};
}

} // namespace

QString ProbeNode(std::int16_t node, ProbeOutcome* outcome)
{
    CanAdapter& a = adapter();
    CommHost& h = host();
    const shell::SharedState& s = commState().shared();
    const SearchOpenings search;
    a.CanNodeId = node;
    h.processEvents();
    if (!OpenCan()) {
        reopenForWorkspaceNode();
        return failed(outcome, ProbeEnd::NoAnswer);
    }
    const TavlinkApi* api = tavlink();
    api->SetCANobjID(ObjGuarding, 0x700 + static_cast<std::uint32_t>(node));
    const bool requesting = a.CanObjectTable[ObjGuarding].requestMode != 0;
    const GuardAnswer guard = awaitGuardAnswer(*api, requesting, s.Settings.SDOVTimeOut);
    if (guard == GuardAnswer::Failed) {
        reopenForWorkspaceNode();
        return failed(outcome, ProbeEnd::NoAnswer);
    }
    if (guard == GuardAnswer::Silent && (s.Settings.OptionMasks.OptionFlags & shell::OptionSearchVokOnly) && s.Master) {
        reopenForWorkspaceNode();
        return failed(outcome, ProbeEnd::NoAnswer);
    }
    std::int32_t type = 0;
    if (const std::int32_t result = ReadSdoValue(KeyDeviceType, type, s.Settings.SDOVTimeOut); result != 0) {
        reopenForWorkspaceNode();
        // Something that answered is there; silence on a bus that carried
        // nothing of ours says nothing.
        if (guard == GuardAnswer::Came || result != SdoTimeout)
            return failed(outcome, ProbeEnd::DeviceTypeUnread, result);
        return failed(outcome, guard == GuardAnswer::RequestNotSent ? ProbeEnd::RequestNotSent : ProbeEnd::NoAnswer);
    }
    QByteArray name(255, '\0');
    ReadSdoString(KeyDeviceName, 255, name, s.Settings.SDOSTimeOut);
    if (outcome)
        *outcome = {ProbeEnd::Found, 0};
    return QString::fromLatin1(name);
}

QString ProbeFailureText(std::int16_t node, const ProbeOutcome& outcome)
{
    switch (outcome.end) {
    case ProbeEnd::RequestNotSent:
        return QStringLiteral("Node-ID %1 was not asked: the CAN bus did not carry the request").arg(node);
    case ProbeEnd::DeviceTypeUnread:
        if (outcome.sdoResult == SdoTimeout)
            return QStringLiteral("Node-ID %1 answers, but its device type read timed out").arg(node);
        return QStringLiteral("Node-ID %1 answers, but its device type read failed (SDO result %2)")
            .arg(node)
            .arg(outcome.sdoResult);
    case ProbeEnd::Found:
    case ProbeEnd::NoAnswer:
        break;
    }
    return QStringLiteral("No answer from Node-ID %1").arg(node);
}

std::int32_t IsDevicePresent()
{
    const shell::SharedState& s = commState().shared();
    if (s.Settings.Offline)
        return 0;
    std::int32_t type = 0;
    if (ReadSdoValue(KeyDeviceType, type, s.Settings.SDOVTimeOut) != 0)
        return 0;
    return shell::DeviceProfileOf(type);
}

bool CheckDevice(std::int32_t* deviceType)
{
    shell::SharedState& s = commState().shared();
    const shell::ModelData& m = commState().model();
    s.DeviceProfile = 0;
    if (s.Settings.Offline)
        return false;
    // The adapter must talk to that node too: a probe that found nothing
    // leaves it on the node it tried, whose answer is not the workspace node's.
    if (m.WorkspaceComm.NodeID == 0 || m.WorkspaceComm.NodeID != m.DeviceComm.NodeID
        || adapter().CanNodeId != m.WorkspaceComm.NodeID)
        return false;
    std::int32_t type = 0;
    if (ReadSdoValue(KeyDeviceType, type, s.Settings.SDOVTimeOut) != 0)
        return false;
    s.DeviceProfile = shell::DeviceProfileOf(type);
    if (deviceType)
        *deviceType = type;
    return true;
}

QString RemoveControlChars(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() >= 16)
            result.append(c);
    }
    return result;
}

} // namespace korvane::comm
