/*
 * Turns a dialog button into a queued NMT command: the button's table row supplies the command
 * byte, and the target is either the connected node or, once the user agrees, node 0. The queue
 * has one slot, so a new command replaces one still waiting in it.
 */
#include "comm/nmt_command.h"

#include "comm/can_adapter.h"
#include "comm/comm_state.h"
#include "shell/core/nmt_commands.h"
#include "shell/ui/ui_service.h"

namespace korvane::comm {

const std::array<NmtButton, 5>& NmtButtons()
{
    static const std::array<NmtButton, 5> buttons{{
        {QStringLiteral("&Start"), QStringLiteral("Node Start"), shell::NmtStartNode},
        {QStringLiteral("Sto&p"), QStringLiteral("Node Stop"), shell::NmtStopNode},
        {QStringLiteral("Pre-&Operational"), QStringLiteral("Goto Pre-Operational Mode"), shell::NmtEnterPreOperational},
        {QStringLiteral("&Reset Node"), QStringLiteral("Node Reset"), shell::NmtResetNode},
        {QStringLiteral("Reset &Communication"), QStringLiteral("Node Reset"), shell::NmtResetCommunication},
    }};
    return buttons;
}

bool QueueNmtButton(int button, bool allNodes)
{
    // Checked before the table is indexed: -1 or 5 returns false and leaves the queue untouched.
    if (button < 0 || button >= static_cast<int>(NmtButtons().size()))
        return false;
    NmtQueue& queue = commState().NmtQueue;
    const std::uint8_t command = NmtButtons()[static_cast<std::size_t>(button)].command;
    if (allNodes) {
        const shell::MsgResult answer = shell::ui().messageBox(
            {QStringLiteral("This action changes the operational mode of all nodes!\r\rAre you sure?"),
             QStringLiteral("Change Operational Mode"), shell::MsgButtons::YesNo, shell::MsgIcon::Question});
        if (answer != shell::MsgResult::Yes)
            return false;
        // In NMT, node 0 addresses every node on the bus.
        queue.NmtNode = 0;
        queue.NmtCommand = command;
    } else {
        QueueNodeCommand(queue, command);
    }
    return true;
}

void QueueNodeCommand(NmtQueue& queue, std::uint8_t command)
{
    // Just the low byte is kept, so 0x105 would queue node 5.
    queue.NmtNode = static_cast<std::uint8_t>(adapter().CanNodeId & 0xFF);
    queue.NmtCommand = command;
}

} // namespace korvane::comm
