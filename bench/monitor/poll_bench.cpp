// The device poll against a simulated module through the whole chain
// (libTavlink32.so -> kernel -> driver module -> simulated adapter -> bus ->
// module), bus in `real` timing at 500 kbit/s, 1 ms module latency, three
// axes. One gated fast pass (presence check and four reads per axis) and one
// slow pass (with the module, I/O and load-level reads), each reported against
// the physical bound of its frames: their wire time, the module's configured
// latency before each answer and the port accesses the driver needs to send
// and take each frame (bench/support/physical_bound.h).
// Target: ratio <= 1.2.

#include "bench/support/physical_bound.h"
#include "bench/support/program_record.h"
#include "bench/support/simulated_machine.h"
#include "monitor/device_poll.h"
#include "sim/world.h"

#include <benchmark/benchmark.h>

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

    bench::BoundMeter meter(sim::world().bus(), bench::SimulatedMachine::host(), 0x378,
                            bench::SimulatedMachine::answerLatency(), bench::SimulatedMachine::portAccessSeconds());
    for (auto _ : state) {
        state.PauseTiming();
        passesUntil(poll, slow);
        state.ResumeTiming();
        if (!meter.run(pass)) {
            state.SkipWithError(meter.fault().c_str());
            break;
        }
        if (!shell::shared().Online || comm::commState().SdoErrors.SdoErrorCount != 0)
            state.SkipWithError("the pass failed");
    }
    meter.report(state, "ms");
}

void BM_FastPass(benchmark::State& state) { measurePass(state, false); }
void BM_SlowPass(benchmark::State& state) { measurePass(state, true); }
BENCHMARK(BM_FastPass)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_SlowPass)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
