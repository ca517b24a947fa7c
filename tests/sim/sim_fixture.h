#pragma once
// A fresh simulated world per test, built from the test's own hardware
// description with fast bus timing.

#include "adapter_port.h"
#include "sim/parallel_adapter.h"
#include "sim/world.h"
#include "support/test_environment.h"

#include <string>

namespace korvane::sim::test {

inline const char* twoAdapters = R"([LPT1]
Base=0x378
Irq=7
Backend=sim
[LPT2]
Base=0x278
Irq=5
Backend=sim
[Bus]
Timing=fast
)";

class SimTest : public korvane::test::IsolatedTest {
protected:
    void useHardware(const std::string& description)
    {
        env.writeHardwareDescription(description);
        resetSimulation();
    }
    void SetUp() override { useHardware(twoAdapters); }
    void TearDown() override { resetSimulation(); }

    CanBus& bus() { return world().bus(); }
    void settle() { ASSERT_TRUE(bus().waitIdle()); }

    AdapterPort lpt1{0x378};
    AdapterPort lpt2{0x278};
};

} // namespace korvane::sim::test
