// A process that used the simulated hardware ends with a normal exit: the
// static teardown takes the port routing, the adapters and the bus down in
// an order that never leaves a node detaching from a bus already gone.
#include "sim_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <unistd.h>

namespace korvane::sim::test {
namespace {

using ProcessExitTest = SimTest;

TEST_F(ProcessExitTest, NormalExitAfterUsingTheAdaptersThroughThePorts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // A hang in the teardown ends the child by the alarm instead.
            alarm(10);
            // Both adapters are made and held by the port routing.
            lpt1.write(0x00, 0x41);
            lpt2.write(0x00, 0x41);
            std::exit(7);
        },
        testing::ExitedWithCode(7), "");
}

} // namespace
} // namespace korvane::sim::test
