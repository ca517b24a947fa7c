/*
 * Applies the device command table to the main window, enabling each tool button or menu entry by
 * its rule; online with profile 0, only the Online commands are enabled.
 */
#include "monitor/command_states.h"

namespace korvane::monitor {

void SetCommandStates(shell::MonitorDisplay& display, bool online, std::int32_t deviceProfile)
{
    for (const DeviceCommand& command : kDeviceCommands) {
        const bool enabled = commandEnabled(command.rule, online, deviceProfile);
        const QString name = QString::fromLatin1(command.name);
        if (command.toolButton)
            display.SetToolButtonEnabled(name, enabled);
        else
            display.SetMenuEntryEnabled(name, enabled);
    }
}

} // namespace korvane::monitor
