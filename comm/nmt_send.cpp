#include "comm/nmt_send.h"

#include "comm/can_adapter.h"
#include "comm/can_messages.h"
#include "comm/comm_host.h"
#include "shell/core/nmt_commands.h"

namespace korvane::comm {

void SendNmtCommand(std::int16_t mode)
{
    static constexpr std::uint8_t commands[] = {shell::NmtStartNode, shell::NmtStopNode, shell::NmtEnterPreOperational,
                                                shell::NmtResetNode};
    if (mode < NmtModeStart || mode > NmtModeResetNode)
        return;
    PutNmtFrame(commands[mode], static_cast<std::uint8_t>(adapter().CanNodeId));
    if (mode == NmtModeResetNode)
        waitProcessingEvents(7.0);
}

} // namespace korvane::comm
