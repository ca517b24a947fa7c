#include "comm/device_commands.h"

#include "comm/can_adapter.h"
#include "comm/comm_state.h"
#include "comm/node_probe.h"
#include "comm/owed_to_modules.h"
#include "comm/parameter_transfer.h"

namespace korvane::comm {

namespace {
class CommDeviceCommands final : public shell::DeviceCommands {
public:
    void SendWorkspaceToDevice() override { comm::SendWorkspaceToDevice(); }
    void ActualizeWorkspace() override { comm::ActualizeWorkspace(); }
    void PayOwedAtTheEnd() override
    {
        // Only to a module the last poll found: one gone would hold the ending up
        // for a time-out. A module owed nothing is not asked at all.
        if (commState().shared().Online && anythingOwed() && CheckDevice() && commState().shared().DeviceProfile != 0)
            payOwedToTheConnectedModule();
    }
    void CloseCan() override
    {
        listOwedProtection();
        comm::CloseCan();
    }
};
} // namespace

shell::DeviceCommands& deviceCommands()
{
    static CommDeviceCommands commands;
    return commands;
}

} // namespace korvane::comm
