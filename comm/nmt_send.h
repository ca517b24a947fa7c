#pragma once
// The NMT send: one command frame to the node the program talks to; and what
// the windows that drive axes do around every NMT command the program sends.

#include <cstdint>

namespace korvane::comm {

// The modes of SendNmtCommand.
enum NmtMode : std::int16_t {
    NmtModeStart = 0,
    NmtModeStop = 1,
    NmtModePreOperational = 2,
    NmtModeResetNode = 3,   // then waits 7 s
};
// Other modes send nothing.
void SendNmtCommand(std::int16_t mode);

// A command that takes the node out of operational switches its axes off in
// the module, while the windows would go on showing them on and sending their
// commands to a node that is settling or rebooting. So before such a command
// goes out every window withdraws the axes it has on, as process data going
// off does, releases their on switches, and takes the node as not
// operational until the poll shows its state again. The composition root
// installs the windows' side; the stand-in does nothing.
class NmtWindows {
public:
    virtual ~NmtWindows() = default;
    // Before the command goes out.
    virtual void NodeLeavingOperational() {}
    // The node took a reset node: it runs the protection and modes of its memory again.
    virtual void NodeReset() {}
    // The poll showed the node's state again.
    virtual void NodeStateShown() {}
};
// Null puts the stand-in back.
void installNmtWindows(NmtWindows* windows);
NmtWindows& nmtWindows();

// Whether `command` addressed to `node` (0: every node) takes the node talked
// to (CanNodeId) out of operational.
bool LeavesOperational(std::uint8_t command, std::uint8_t node);

} // namespace korvane::comm
