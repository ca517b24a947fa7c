/*
 * Sends an NMT command to the connected node and tells the installed windows around it: of a node
 * about to leave operational before the frame goes out, and of a reset after the wait that
 * follows.
 */
#include "comm/nmt_send.h"

#include "comm/can_adapter.h"
#include "comm/can_messages.h"
#include "comm/comm_host.h"
#include "shell/core/nmt_commands.h"

namespace korvane::comm {

namespace {

NmtWindows* installedWindows = nullptr;

} // namespace

void installNmtWindows(NmtWindows* windows) { installedWindows = windows; }

NmtWindows& nmtWindows()
{
    static NmtWindows standIn;
    return installedWindows ? *installedWindows : standIn;
}

bool LeavesOperational(std::uint8_t command, std::uint8_t node)
{
    const bool leaves = command == shell::NmtStopNode || command == shell::NmtEnterPreOperational
        || command == shell::NmtResetNode || command == shell::NmtResetCommunication;
    // Node 0 counts because it includes the connected node.
    return leaves && (node == 0 || node == static_cast<std::uint8_t>(adapter().CanNodeId & 0xFF));
}

void SendNmtCommand(std::int16_t mode)
{
    static constexpr std::uint8_t commands[] = {shell::NmtStartNode, shell::NmtStopNode, shell::NmtEnterPreOperational,
                                                shell::NmtResetNode};
    // The mode indexes the table above, whose order must therefore follow the mode constants.
    if (mode < NmtModeStart || mode > NmtModeResetNode)
        return;
    const std::uint8_t command = commands[mode];
    const auto node = static_cast<std::uint8_t>(adapter().CanNodeId);
    if (LeavesOperational(command, node))
        nmtWindows().NodeLeavingOperational();
    const bool taken = PutNmtFrame(command, node) > 0;   // 0: refused, the object's FIFO was full
    // The wait follows even a refused frame, but NodeReset() is called only for one that was
    // taken.
    if (mode == NmtModeResetNode) {
        waitProcessingEvents(7.0);
        if (taken)
            nmtWindows().NodeReset();
    }
}

} // namespace korvane::comm
