#pragma once
// The machine a test runs on: the hardware description it writes, read
// afresh with the port routing built from it, and the reset after the test,
// as at process end.

#include "platform/kernel/device_io.h"
#include "platform/kernel/machine.h"
#include "platform/ports/hardware_description.h"
#include "platform/ports/port_io.h"
#include "platform/user/clock.h"
#include "support/test_environment.h"

#include <string>

namespace korvane::test {

inline void describeMachine(TestEnvironment& env, const std::string& text)
{
    env.writeHardwareDescription(text);
    ports::reloadHardwareDescription();
    ports::resetRouting();
}

inline void resetMachine()
{
    kernel::shutdownKernel();
    kernel::useDescribedParallelPorts();
    ports::resetRouting();
    platform::useRealClock();
}

} // namespace korvane::test
