// The device poll against a simulated module through the whole chain
// (libTavlink32.so -> kernel -> driver module -> simulated adapter -> bus ->
// module), bus in `real` timing at 500 kbit/s, 1 ms module latency, three
// axes. One gated fast pass (presence check and four reads per axis) and one
// slow pass (with the module, I/O and load-level reads), each reported against
// the physical bound of its frames: wire time, the module's latency and the
// port accesses on the critical path (bench/support/physical_bound.h).
// Target: ratio <= 1.2.

#include "bench/support/physical_bound.h"
#include "bench/support/program_record.h"
#include "bench/support/simulated_machine.h"
#include "monitor/device_poll.h"
#include "platform/ports/hardware_description.h"
#include "sim/can_bus.h"
#include "sim/parallel_adapter.h"
#include "sim/world.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace korvane;

// Runs unmeasured passes until the next one is (or is not) a slow pass.
void passesUntil(monitor::DevicePoll& poll, bool slowNext)
{
    while ((poll.PollCounter() == monitor::SlowPassEvery - 1) != slowNext)
        poll.PollDevice(true);
}

void measurePass(benchmark::State& state, bool slow)
{
    bench::SimulatedMachine machine;
    monitor::ActualData actual;
    monitor::DevicePoll poll(actual, comm::errorHistories()[comm::EmergencyHistory], shell::model(),
                             shell::shared(), comm::commState().NmtQueue);
    shell::installMonitorServices(&poll);
    shell::model().DeviceComm.NodeID = bench::SimulatedMachine::Node;
    shell::model().DeviceModul.AxesNum = 3;
    shell::shared().PollEnabled = true;
    shell::shared().Settings.RefreshTime = 0.0;   // every call passes the gate
    const auto pass = [&poll] { poll.PollDevice(false); };

    passesUntil(poll, slow);
    const double accessSeconds = ports::hardwareDescription().port(0)->portAccessNs * 1e-9;
    const bench::PhysicalBound bound =
        bench::measurePhysicalBound(sim::world().bus(), sim::world().adapter(0)->chip(), 0x378, accessSeconds, 1, pass);
    double elapsed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        passesUntil(poll, slow);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        pass();
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!shell::shared().Online || comm::commState().SdoErrors.SdoErrorCount != 0)
            state.SkipWithError("the pass failed");
    }
    elapsed /= static_cast<double>(state.iterations());
    state.counters["port_accesses"] = bound.accesses;
    state.counters["critical_accesses"] = bound.criticalAccesses;
    state.counters["wire_ms"] = 1e3 * bound.wireSeconds;
    state.counters["latency_ms"] = 1e3 * bound.thinkingSeconds;
    state.counters["bound_ms"] = 1e3 * bound.seconds();
    state.counters["pass_ms"] = 1e3 * elapsed;
    state.counters["ratio_to_bound"] = elapsed / bound.seconds();
}

void BM_FastPass(benchmark::State& state) { measurePass(state, false); }
void BM_SlowPass(benchmark::State& state) { measurePass(state, true); }
BENCHMARK(BM_FastPass)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_SlowPass)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
