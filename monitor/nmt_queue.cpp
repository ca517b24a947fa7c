/*
 * Takes one command from the shared queue through sending, settling and, for a node reset, the
 * search for the device. The host is marked busy and a status text shown for the whole sequence.
 * The queue is cleared last, and a refused or unknown command is dropped as well, not retried.
 */
#include "monitor/nmt_queue.h"

#include "comm/can_messages.h"
#include "comm/comm_host.h"
#include "comm/nmt_send.h"
#include "comm/sdo_error_list.h"
#include "shell/core/busy_flag.h"
#include "shell/core/nmt_commands.h"
#include "shell/core/option_flags.h"
#include "shell/forms/device_commands.h"
#include "shell/ui/window_services.h"

#include <QString>

namespace korvane::monitor {

namespace {

bool settlesOnly(std::uint8_t command)
{
    return command == shell::NmtStartNode || command == shell::NmtStopNode
        || command == shell::NmtEnterPreOperational || command == shell::NmtResetCommunication;
}

} // namespace

comm::NmtQueue NmtQueueSender::SendPendingNMT()
{
    // The settling wait runs window events, which can lead back here; a nested call must not send
    // a second frame.
    if (busy_)
        return {};
    const shell::BusyFlag busy(busy_);
    comm::NmtQueue& queue = queue_;
    // A copy, since windows may overwrite the queue during the wait.
    const comm::NmtQueue sent = queue;
    const std::uint8_t c = sent.NmtCommand;
    const bool resetNode = c == shell::NmtResetNode;
    comm::NmtQueue delivered{};

    if (settlesOnly(c) || resetNode) {
        // The windows are told before the frame goes out, while the node has not yet acted on it.
        const bool leaves = comm::LeavesOperational(c, sent.NmtNode);
        if (leaves)
            comm::nmtWindows().NodeLeavingOperational();
        comm::CommHost& host = comm::host();
        host.setBusy(true);
        shell::SetStatusText(resetNode ? QStringLiteral("Please wait a moment during resting NODE")
                                       : QStringLiteral("Please wait a moment during sending NMT-message"));
        lastSendResult_ = comm::PutNmtFrame(c, sent.NmtNode);
        // 0: the object's FIFO was full and the frame was not queued.
        if (lastSendResult_ <= 0) {
            // A result of 0 carries no error code of its own, so SDO_ERR_NOT_SENT is recorded in
            // its place; negative results are recorded as they are.
            comm::AddSdoError(0, lastSendResult_ < 0 ? lastSendResult_ : std::int16_t{SDO_ERR_NOT_SENT},
                              shell::SdoErrorWrite);
        } else {
            delivered = sent;
            comm::waitProcessingEvents(resetNode ? settings_.NMTTimeOutReset : settings_.NMTTimeOut);
            if (resetNode) {
                if (leaves)
                    comm::nmtWindows().NodeReset();
                // With this option the search asks nothing and the workspace is then actualized.
                // The search must come first, because the reset node has to be found again.
                const bool withoutQuestion = (settings_.OptionMasks.OptionFlags & shell::OptionAutoActualize) != 0;
                if (shell::WindowServices* w = shell::windowServices())
                    w->SearchDevice(withoutQuestion);
                if (withoutQuestion)
                    shell::deviceCommands().ActualizeWorkspace();
            }
        }
        shell::SetStatusText(QString());
        host.setBusy(false);
    }
    // A window may have queued the next command while this one settled.
    if (queue.NmtCommand == sent.NmtCommand && queue.NmtNode == sent.NmtNode)
        queue.NmtCommand = 0;
    return delivered;
}

} // namespace korvane::monitor
