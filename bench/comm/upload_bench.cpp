// Upload of all parameters from a simulated module through the whole chain
// (libTavlink32.so -> kernel -> driver module -> simulated adapter -> bus ->
// module) with the bus in `real` timing at 500 kbit/s, 1 ms module latency
// and 1 us per port access. Reported against the physical bound: the time the
// upload's frames occupy the wire, the module's latency before each answer
// and the port accesses on the critical path (bench/support/physical_bound.h).
// Target: ratio <= 1.2.

#include "bench/support/physical_bound.h"
#include "bench/support/program_record.h"
#include "bench/support/simulated_machine.h"
#include "comm/node_probe.h"
#include "comm/parameter_transfer.h"
#include "comm/tavlink_api.h"
#include "platform/ports/hardware_description.h"
#include "platform/user/clock.h"
#include "shell/core/neighbour_services.h"
#include "sim/can_bus.h"
#include "sim/parallel_adapter.h"
#include "sim/world.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace korvane;

class PresencePoll final : public shell::MonitorServices {
public:
    void PollDevice(bool) override { shell::shared().Online = comm::CheckDevice(); }
};

// The machine, with a poll that only checks the node's presence.
class Machine {
public:
    Machine() { shell::installMonitorServices(&poll_); }

private:
    bench::SimulatedMachine machine_;
    PresencePoll poll_;
};

void BM_UploadAllParameters(benchmark::State& state)
{
    Machine machine;
    sim::CanBus& bus = sim::world().bus();
    const auto upload = [] {
        shell::shared().Online = true;
        comm::UploadAllParameters();
    };
    const double accessSeconds = ports::hardwareDescription().port(0)->portAccessNs * 1e-9;
    const bench::PhysicalBound bound =
        bench::measurePhysicalBound(bus, sim::world().adapter(0)->chip(), 0x378, accessSeconds, 1, upload);
    double elapsed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        upload();
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (comm::commState().SdoErrors.SdoErrorCount != 0)
            state.SkipWithError("the upload recorded failures");
    }
    elapsed /= static_cast<double>(state.iterations());
    state.counters["port_accesses"] = bound.accesses;
    state.counters["critical_accesses"] = bound.criticalAccesses;
    state.counters["wire_s"] = bound.wireSeconds;
    state.counters["latency_s"] = bound.thinkingSeconds;
    state.counters["bound_s"] = bound.seconds();
    state.counters["ratio_to_bound"] = elapsed / bound.seconds();
}
BENCHMARK(BM_UploadAllParameters)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
