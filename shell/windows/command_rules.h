#pragma once
// The rules behind the main window's commands, apart from the widgets: which
// tool-bar buttons and status panels the masks show, when the transfer is
// enabled, and which axis the axis and tuning commands open.

#include "shell/core/option_flags.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace korvane::shell {

// The tool-bar button governed by each bit of ToolbarMask (Tuning by none).
inline constexpr std::array<const char*, 14> kToolbarMaskKeys = {
    "New", "Load", "Save", "Print", "Com", "Modul", "Axis",
    "MsgRec", "User", "Send", "Receive", "Actualize", "Transfer", "Help",
};
// Status panel i + 1 for bit i of StatusbarMask.
inline constexpr std::array<const char*, 7> kStatusPanelKeys = {
    "Status", "Baudrate", "OPMODE", "Date", "Time", "Errors", "DataStatus",
};

constexpr bool maskHasBit(std::int32_t mask, int bit)
{
    return bit >= 0 && bit < 32 && ((static_cast<std::uint32_t>(mask) >> bit) & 1u) != 0;
}

constexpr bool transferEnabled(bool online, std::int32_t optionFlags)
{
    return online && (optionFlags & OptionStandardTransfer) != 0;
}

// View > "Nerx-Axes" > axis n: nothing for a module without axes, else n
// limited to the last axis.
std::optional<int> menuAxisTarget(int n, int axesNum);
// The Axis button: nothing when the axis is not below the axes number.
std::optional<int> toolbarAxisTarget(int axis, int axesNum);
// The axis a drop-down caption names ("Axis 2" with prefix "Axis " is 1);
// nothing for any other caption.
std::optional<int> axisOfCaption(const QString& caption, const QString& prefix);
QString dropDownCaption(const QString& prefix, int axis);
// The drop-down menu entry keys "Axis1" to "Axis3".
std::optional<int> axisOfMenuKey(const QString& key);
// "Axis " & n + 1 & ": " & description.
QString tuningWindowTitle(int axis, const QString& description);

// The toggle of the communication, module, user-value and transfer windows:
// a normal window with the focus is minimised, any other made normal.
struct ToggleResult {
    bool minimise;
    bool hasFocus;
};
constexpr ToggleResult toggleWindow(bool stateNormal, bool hasFocus)
{
    if (stateNormal && hasFocus)
        return {true, false};
    return {false, true};
}

// "500 kBaud on LPT1" for a rate of 500 on port index 0.
QString baudratePanelText(std::int32_t baudrate, std::int32_t port);

} // namespace korvane::shell
