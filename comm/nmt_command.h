#pragma once
// The NMT command dialog's rule: a button puts its command and the connected
// node (or every node, after the user agrees) into the one-slot NMT queue.
// The device poll sends it.

#include <QString>

#include <array>
#include <cstdint>

namespace korvane::comm {

struct NmtButton {
    QString caption;
    QString toolTip;
    std::uint8_t command;
};

// OPBtn(0) to OPBtn(4): start, stop, pre-operational, reset node, reset communication.
const std::array<NmtButton, 5>& NmtButtons();

// Queues the command of button `button` for CanNodeId, or, with `allNodes`,
// for node 0 when the user confirms. False when the queue was left as it was.
bool QueueNmtButton(int button, bool allNodes);

struct NmtQueue;
// Queues `command` for the node talked to (CanNodeId): the node first, then the command.
void QueueNodeCommand(NmtQueue& queue, std::uint8_t command);

} // namespace korvane::comm
