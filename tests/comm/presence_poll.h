#pragma once
// The working pass of the device poll as far as the device commands need it:
// the presence check alone.

#include "comm/node_probe.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/program_state.h"

namespace korvane::test {

class PresencePoll final : public shell::MonitorServices {
public:
    void PollDevice(bool) override { shell::shared().Online = comm::CheckDevice(); }
};

} // namespace korvane::test
