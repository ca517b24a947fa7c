#pragma once
// Which device commands of the main window the device state enables: the
// transfers of the workspace need a device, the axis, tuning and module
// windows a module of a known type, or no device at all (editing offline).

#include "shell/forms/monitor_display.h"

#include <array>
#include <cstdint>

namespace korvane::monitor {

enum class CommandRule {
    Online,                  // a device answers
    KnownModuleOrOffline,    // a module of a known type, or no device
};

struct DeviceCommand {
    bool toolButton;   // a tool-bar button by key, else a menu entry by name
    const char* name;
    CommandRule rule;
};

inline constexpr std::array<DeviceCommand, 11> kDeviceCommands{{
    {true, "Send", CommandRule::Online},
    {true, "Actualize", CommandRule::Online},
    {false, "Update(0)", CommandRule::Online},
    {false, "Update(1)", CommandRule::Online},
    {true, "Axis", CommandRule::KnownModuleOrOffline},
    {true, "Tuning", CommandRule::KnownModuleOrOffline},
    {true, "Modul", CommandRule::KnownModuleOrOffline},
    {false, "ViewDialogs(1)", CommandRule::KnownModuleOrOffline},
    {false, "ViewDialogs(2)", CommandRule::KnownModuleOrOffline},
    {false, "ViewDialogs(5)", CommandRule::KnownModuleOrOffline},
    {false, "VOKStartup", CommandRule::KnownModuleOrOffline},
}};

constexpr bool commandEnabled(CommandRule rule, bool online, std::int32_t deviceProfile)
{
    return rule == CommandRule::Online ? online : deviceProfile != 0 || !online;
}

// Sets every command of the table, changed or not.
void SetCommandStates(shell::MonitorDisplay& display, bool online, std::int32_t deviceProfile);

} // namespace korvane::monitor
