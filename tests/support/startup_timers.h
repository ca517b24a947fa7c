#pragma once
// The start-up window's two timers tick by tick on the chain's virtual
// clock, so that what a test sees does not hang on real time.

#include "startup_tuning/windows/startup_window.h"
#include "support/simulated_chain.h"

#include <chrono>

namespace korvane::test {

// `count` ticks of the cycle timer (while it runs) and the refresh timer, 100 ms apart.
inline void runStartupTimers(SimulatedChain& chain, startup_tuning::VOKStartupFrm& w, int count)
{
    for (int i = 0; i < count; ++i) {
        chain.step(std::chrono::milliseconds(100));
        if (w.cycleRunning())
            w.PLCTimer_Timer();
        w.RefreshTimer_Timer();
    }
}

} // namespace korvane::test
