// Which threads are the simulated hardware's: every thread it starts is named
// "sim-...", by which the benchmarks tell its CPU time from the program's. The
// kernel stand-in's interrupt dispatcher runs the driver's routine, as the
// host's processor does on an interrupt, and is named after its line.
#include "platform/kernel/interrupt_lines.h"
#include "platform/user/clock.h"
#include "platform/user/process_threads.h"
#include "sim/can_bus.h"
#include "sim/module/module_node.h"
#include "sim/traffic_generator.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace korvane::test {
namespace {

using namespace std::chrono_literals;
using platform::ProcessThread;

std::set<int> threadIds()
{
    std::set<int> ids;
    for (const ProcessThread& t : platform::processThreads())
        ids.insert(t.tid);
    return ids;
}

// The names of the threads not in `before`, once each has had the time to name
// itself (a new thread starts with its creator's name); sorted.
std::vector<std::string> namesOfNewThreads(const std::set<int>& before)
{
    const std::string inherited = platform::currentThreadName();
    const auto guard = std::chrono::steady_clock::now() + 10s;
    for (;;) {
        std::vector<std::string> names;
        for (const ProcessThread& t : platform::processThreads())
            if (!before.contains(t.tid))
                names.push_back(t.name);
        const bool settled = std::ranges::none_of(names, [&](const std::string& n) { return n == inherited; });
        if (settled || std::chrono::steady_clock::now() > guard) {
            std::ranges::sort(names);
            return names;
        }
        std::this_thread::sleep_for(1ms);
    }
}

class ThreadNamesTest : public IsolatedTest {};

TEST_F(ThreadNamesTest, TheSimulatedHardwaresThreadsAreNamedAsItsOwn)
{
    sim::CanBus bus(sim::BusTiming::Real);
    const struct {
        const char* what;
        std::function<std::shared_ptr<void>()> start;
        std::vector<std::string> names;
    } cases[] = {
        {"a bus, standing by and on the wire", [] { return std::make_shared<sim::CanBus>(sim::BusTiming::Real); },
         {"sim-bus", "sim-bus"}},
        {"a module's timers", [&] { return std::make_shared<sim::vok::ModuleNode>(bus, sim::vok::ModuleSettings{}); },
         {"sim-module"}},
        {"a traffic stream",
         [&] {
             sim::TrafficStream stream;
             stream.id = 0x100;
             stream.dlc = 8;
             return std::make_shared<sim::TrafficGenerator>(bus, stream);
         },
         {"sim-traffic"}},
        {"an interrupt line's dispatcher",
         [] {
             const auto connection = kernel::connectInterruptLine(9, [] {});
             return std::shared_ptr<void>(nullptr, [connection](void*) { kernel::disconnectInterruptLine(connection); });
         },
         {"irq/9"}},
    };
    for (const auto& c : cases) {
        const std::set<int> before = threadIds();
        const std::shared_ptr<void> part = c.start();
        EXPECT_EQ(namesOfNewThreads(before), c.names) << c.what;
    }
}

} // namespace
} // namespace korvane::test
