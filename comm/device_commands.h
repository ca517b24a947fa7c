#pragma once
// The device commands the shell calls (Send, Actualize, closing the CAN
// connection at the end), carried out by the device communication. The start
// procedure installs them with shell::installDeviceCommands.

#include "shell/forms/device_commands.h"

namespace korvane::comm {

shell::DeviceCommands& deviceCommands();

} // namespace korvane::comm
