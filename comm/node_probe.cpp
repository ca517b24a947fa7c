#include "comm/node_probe.h"

#include "comm/can_adapter.h"
#include "comm/can_messages.h"
#include "comm/comm_host.h"
#include "comm/comm_state.h"
#include "comm/sdo_procedures.h"
#include "comm/tavlink_api.h"
#include "shell/core/device_profiles.h"

namespace korvane::comm {

namespace {
constexpr std::int32_t KeyDeviceType = 0x100000;
constexpr std::int32_t KeyDeviceName = 0x100800;
constexpr double GuardWait = 0.02;

// The node the program shows must stay the one it talks to.
void reopenForWorkspaceNode()
{
    if (!commState().shared().Online)
        return;
    adapter().CanNodeId = static_cast<std::int16_t>(commState().model().WorkspaceComm.NodeID);
    OpenCan();
}

} // namespace

QString ProbeNode(std::int16_t node)
{
    CanAdapter& a = adapter();
    CommHost& h = host();
    const shell::SharedState& s = commState().shared();
    const SearchOpenings search;
    a.CanNodeId = node;
    h.processEvents();
    if (!OpenCan()) {
        reopenForWorkspaceNode();
        return {};
    }
    const TavlinkApi* api = tavlink();
    std::uint8_t buffer[8]{};
    api->SetCANobjID(ObjGuarding, 0x700 + static_cast<std::uint32_t>(node));
    api->GetCANobj(ObjGuarding, buffer);

    bool guardAnswered = false;
    const double deadline = h.now() + GuardWait;
    // The wait ends with a look, not on the clock alone: a pause or an event
    // pass that ran past the deadline must not lose an answer that came in
    // during it.
    for (bool last = false; !last;) {
        last = h.now() >= deadline;
        h.processEvents();
        const std::int16_t got = api->GetCANobj(ObjGuarding, buffer);
        if (got < 0) {
            reopenForWorkspaceNode();
            return {};
        }
        if (got > 0) {
            guardAnswered = true;
            break;
        }
        if (!last)
            h.pause(0.001);
    }
    if (!guardAnswered && (s.Settings.OptionMasks.OptionFlags & shell::OptionSearchVokOnly) && s.Master) {
        reopenForWorkspaceNode();
        return {};
    }
    std::int32_t type = 0;
    if (ReadSdoValue(KeyDeviceType, type, s.Settings.SDOVTimeOut) != 0) {
        reopenForWorkspaceNode();
        return {};
    }
    QByteArray name(255, '\0');
    ReadSdoString(KeyDeviceName, 255, name, s.Settings.SDOSTimeOut);
    return QString::fromLatin1(name);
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

bool CheckDevice()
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
