#include "comm/device_commands.h"

#include "comm/can_adapter.h"
#include "comm/owed_to_modules.h"
#include "comm/parameter_transfer.h"

namespace korvane::comm {

namespace {
class CommDeviceCommands final : public shell::DeviceCommands {
public:
    void SendWorkspaceToDevice() override { comm::SendWorkspaceToDevice(); }
    void ActualizeWorkspace() override { comm::ActualizeWorkspace(); }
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
