#include "comm/com_setup.h"

#include "comm/can_adapter.h"
#include "comm/comm_state.h"
#include "comm/node_probe.h"
#include "shell/core/neighbour_services.h"

namespace korvane::comm {

QString BaudEntryText(int index)
{
    return QStringLiteral("%1 k").arg(BaudEntryRate(index));
}

std::int32_t BaudEntryRate(int index)
{
    return BaudTimingTable.at(static_cast<std::size_t>(index)).rate;
}

int BaudEntryOf(std::int32_t kBaud)
{
    for (int i = 0; i < BaudEntryCount; ++i)
        if (BaudEntryRate(i) == kBaud)
            return i;
    return -1;
}

QString PortEntryText(int port)
{
    return QStringLiteral("LPT %1").arg(port + 1);
}

QString BaudratePanelText()
{
    const ComSetup& c = commState().ComFrm;
    return QStringLiteral("%1 kBaud on LPT%2").arg(c.Baudrate).arg(c.Port + 1);
}

bool ChangeParamAllowed()
{
    const shell::SharedState& s = commState().shared();
    return shell::changeParamEnabled(s.DeviceProfile, s.Settings.OptionMasks.OptionFlags);
}

namespace {

// An open adapter takes the new rate or port at once, also after a rate on
// which no device answered has cleared Online: left at the old one it would
// go on offering frames nobody acknowledges while the panel shows the new.
void reconnect()
{
    shell::SharedState& s = commState().shared();
    if (s.Online || (adapter().CanAdapterOpen && s.Settings.Offline == 0))
        OpenCan();
    s.Online = CheckDevice();
}

} // namespace

bool MayTakeBaudrate(int index)
{
    return BaudEntryRate(index) == commState().ComFrm.Baudrate || shell::MayMoveConnection();
}

bool MayTakePort(int port)
{
    return port == commState().ComFrm.Port || shell::MayMoveConnection();
}

QString TakeBaudrate(int index)
{
    shell::SharedState& s = commState().shared();
    const std::int32_t v = BaudEntryRate(index);
    ComSetup& c = commState().ComFrm;
    if (v != c.Baudrate)
        s.WorkspaceChanged = true;
    c.Baudrate = v;
    const QString panel = BaudratePanelText();
    adapter().CanBaudIndex = static_cast<std::int16_t>(index);
    reconnect();
    return panel;
}

QString TakePort(int port)
{
    shell::SharedState& s = commState().shared();
    ComSetup& c = commState().ComFrm;
    if (port != c.Port)
        s.WorkspaceChanged = true;
    c.Port = port;
    s.CanPortWord = static_cast<std::int16_t>((s.CanPortWord & 0xFF) + port * 256);
    const QString panel = BaudratePanelText();
    reconnect();
    return panel;
}

} // namespace korvane::comm
