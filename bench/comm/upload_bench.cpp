// Upload of all parameters from a simulated module through the whole chain
// (libTavlink32.so -> kernel -> driver module -> simulated adapter -> bus ->
// module) with the bus in `real` timing at 500 kbit/s, 1 ms module latency
// and 1 us per port access. Reported against the physical bound: the time the
// upload's frames occupy the wire, the module's latency before each answer
// and the port accesses on the critical path (bench/support/physical_bound.h).
// Target: ratio <= 1.2.

#include "bench/support/physical_bound.h"
#include "comm/can_adapter.h"
#include "comm/node_probe.h"
#include "comm/parameter_transfer.h"
#include "comm/tavlink_api.h"
#include "platform/kernel/machine.h"
#include "platform/ports/hardware_description.h"
#include "platform/ports/port_io.h"
#include "platform/user/clock.h"
#include "platform/user/message_box.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/program_state.h"
#include "sim/can_bus.h"
#include "sim/parallel_adapter.h"
#include "sim/world.h"
#include "tests/support/fresh_comm_state.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using namespace korvane;

constexpr int kNode = 1;

class PresencePoll final : public shell::MonitorServices {
public:
    void PollDevice(bool) override { shell::shared().Online = comm::CheckDevice(); }
};

// A machine with the installed library and one module at 500 kbit/s.
class Machine {
public:
    Machine()
    {
        char pattern[] = "/tmp/korvane-bench-XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::runtime_error("no temporary folder");
        root_ = pattern;
        fs::create_directories(root_ / "system" / "drivers");
        fs::copy_file(fs::path(KORVANE_SHIPPED_DIR) / "libTavlink32.so", root_ / "system" / "libTavlink32.so");
        fs::copy_file(fs::path(KORVANE_SHIPPED_DIR) / "TAVDR32.SYS", root_ / "system" / "drivers" / "TAVDR32.SYS");
        std::ofstream(root_ / "hardware.ini") << "[LPT1]\nBase=0x378\nIrq=7\nBackend=sim\n[Bus]\nTiming=real\n"
                                              << "[Module1]\nModel=Nerx\nNode=" << kNode
                                              << "\nBitRate=500\nAxes=3\nBootMs=0\nLatencyMs=1\n";
        ::setenv("KORVANE_SYSTEM_DIR", (root_ / "system").c_str(), 1);
        ::setenv("KORVANE_HARDWARE", (root_ / "hardware.ini").c_str(), 1);
        ::setenv("KORVANE_PLATFORM", "nt", 1);
        ports::reloadHardwareDescription();
        ports::resetRouting();
        kernel::useDescribedParallelPorts();
        sim::resetSimulation();
        korvane_set_message_box_handler([](const char*, const char*, unsigned, void*) { return 1; }, nullptr);

        test::resetCommState();
        shell::installMonitorServices(&poll_);
        if (!comm::tavlink())
            throw std::runtime_error(comm::lastLoadError().toStdString());
        comm::adapter().CanBaudIndex = 2;
        comm::adapter().CanNodeId = kNode;
        shell::model().WorkspaceComm.NodeID = kNode;
        if (!comm::OpenCan())
            throw std::runtime_error("the adapter did not open");
    }
    ~Machine()
    {
        comm::CloseCan();
        comm::unloadTavlink();
        shell::resetNeighbourServices();
        sim::resetSimulation();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

private:
    fs::path root_;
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
        if (shell::shared().SdoErrors.SdoErrorCount != 0)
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
