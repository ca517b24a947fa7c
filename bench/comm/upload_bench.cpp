// Upload of all parameters from a simulated module through the whole chain
// (libTavlink32.so -> kernel -> driver module -> simulated adapter -> bus ->
// module) with the bus in `real` timing at 500 kbit/s, 1 ms module latency
// and 1 us per port access. Each upload is reported against the physical
// bound of the frames it put on the wire: their wire time, the module's
// configured latency before each answer and the port accesses the driver
// needs to send and take each frame (bench/support/physical_bound.h).
// Target: ratio <= 1.2.

#include "bench/support/physical_bound.h"
#include "bench/support/program_record.h"
#include "bench/support/simulated_machine.h"
#include "comm/node_probe.h"
#include "comm/parameter_transfer.h"
#include "comm/tavlink_api.h"
#include "shell/core/neighbour_services.h"
#include "sim/world.h"

#include <benchmark/benchmark.h>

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
    const auto upload = [] {
        shell::shared().Online = true;
        comm::UploadAllParameters();
    };
    bench::BoundMeter meter(sim::world().bus(), bench::SimulatedMachine::host(), 0x378,
                            bench::SimulatedMachine::answerLatency(), bench::SimulatedMachine::portAccessSeconds());
    for (auto _ : state) {
        if (!meter.run(upload)) {
            state.SkipWithError(meter.fault().c_str());
            break;
        }
        if (comm::commState().SdoErrors.SdoErrorCount != 0)
            state.SkipWithError("the upload recorded failures");
    }
    meter.report(state, "s");
}
BENCHMARK(BM_UploadAllParameters)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
