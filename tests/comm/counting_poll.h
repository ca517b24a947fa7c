#pragma once
// Monitor services that only count the device polls asked of them.

#include "shell/core/neighbour_services.h"

namespace korvane::test {

class CountingPoll final : public shell::MonitorServices {
public:
    void PollDevice(bool forced) override
    {
        ++calls;
        forcedCalls += forced ? 1 : 0;
    }
    int calls = 0;
    int forcedCalls = 0;
};

} // namespace korvane::test
