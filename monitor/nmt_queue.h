#pragma once
// Sends the NMT command a window has queued in NmtQueue: one frame on CAN
// object 2, then a settling wait on the program's monotonic clock while window
// events run, and after a reset of the node a new search for it. A command
// queued during the wait stays queued for the next pass; a frame the adapter
// refused is recorded in the SDO error list and nothing waits for it.

#include "comm/comm_state.h"
#include "shell/core/shared_state.h"

#include <cstdint>

namespace korvane::monitor {

class NmtQueueSender {
public:
    // Sends from `queue`, waiting as `settings` say.
    NmtQueueSender(comm::NmtQueue& queue, const shell::Settings& settings) : queue_(queue), settings_(settings) {}

    // The command this call sent, with its node; NmtCommand 0 when no frame
    // went out (none queued, an unknown one, a nested call, a refused frame).
    comm::NmtQueue SendPendingNMT();

    bool NmtBusy() const { return busy_; }
    // The adapter's answer to the last frame sent (free FIFO entries before
    // it, 0 when it was refused, or a negative error).
    std::int16_t LastSendResult() const { return lastSendResult_; }

private:
    comm::NmtQueue& queue_;
    const shell::Settings& settings_;
    bool busy_ = false;
    std::int16_t lastSendResult_ = 0;
};

} // namespace korvane::monitor
