#pragma once
// A fresh simulated world per test, built from the test's own hardware
// description with fast bus timing.

#include "adapter_port.h"
#include "sim/parallel_adapter.h"
#include "sim/world.h"
#include "support/test_environment.h"
#include "support/two_adapters.h"

#include <string>

namespace korvane::sim::test {

class SimTest : public korvane::test::IsolatedTest {
protected:
    void useHardware(const std::string& description)
    {
        env.writeHardwareDescription(description);
        resetSimulation();
    }
    void SetUp() override { useHardware(korvane::test::kTwoSimulatedAdapters); }
    void TearDown() override { resetSimulation(); }

    CanBus& bus() { return world().bus(); }
    void settle() { ASSERT_TRUE(bus().waitIdle()); }

    AdapterPort lpt1{0x378};
    AdapterPort lpt2{0x278};
};

} // namespace korvane::sim::test
