/*
 * Hands out the installed device commands, or a do-nothing object while none are installed, so
 * callers need no null check.
 */
#include "shell/forms/device_commands.h"

namespace korvane::shell {

namespace {

class StandInDeviceCommands final : public DeviceCommands {
public:
    void SendWorkspaceToDevice() override {}
    void ActualizeWorkspace() override {}
    void PayOwedAtTheEnd() override {}
    void CloseCan() override {}
};

StandInDeviceCommands standIn;
// Not owned: whoever installs it keeps it alive until it is replaced.
DeviceCommands* installed = nullptr;

} // namespace

void installDeviceCommands(DeviceCommands* commands)
{
    installed = commands;
}

DeviceCommands& deviceCommands()
{
    return installed ? *installed : standIn;
}

} // namespace korvane::shell
