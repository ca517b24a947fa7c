#include "shell/forms/device_commands.h"

namespace korvane::shell {

namespace {
StandInDeviceCommands standIn;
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
