// The device poll against a simulated module through the whole chain
// (libTavlink32.so -> kernel -> driver module -> simulated adapter -> bus ->
// module), bus in `real` timing at 500 kbit/s, 1 ms module latency, three
// axes. One gated fast pass (presence check and four reads per axis) and one
// slow pass (the module, I/O, load-level and fast reads), each reported
// against its bound: the time its frames occupy the wire plus one module
// latency per answer. Target: ratio <= 1.2.

#include "comm/can_adapter.h"
#include "comm/tavlink_api.h"
#include "monitor/device_poll.h"
#include "platform/kernel/machine.h"
#include "platform/ports/hardware_description.h"
#include "platform/ports/port_io.h"
#include "platform/user/message_box.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/program_state.h"
#include "sim/can_bus.h"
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
constexpr double kLatency = 0.001;

// A machine with the installed library and one connected module at 500 kbit/s.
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
        if (!comm::tavlink())
            throw std::runtime_error(comm::lastLoadError().toStdString());
        comm::adapter().CanBaudIndex = 2;
        comm::adapter().CanNodeId = kNode;
        shell::model().WorkspaceComm.NodeID = kNode;
        shell::model().DeviceComm.NodeID = kNode;
        shell::model().DeviceModul.AxesNum = 3;
        if (!comm::OpenCan())
            throw std::runtime_error("the adapter did not open");
        shell::installMonitorServices(&poll);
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

    monitor::DevicePoll poll;

private:
    fs::path root_;
};

// Runs passes until the next one is (or is not) a slow pass; those are not measured.
void passesUntil(monitor::DevicePoll& poll, bool slowNext)
{
    while ((poll.PollCounter() == monitor::SlowPassEvery - 1) != slowNext)
        poll.PollDevice(true);
}

void measurePass(benchmark::State& state, bool slow)
{
    Machine machine;
    sim::CanBus& bus = sim::world().bus();
    shell::shared().PollEnabled = true;
    shell::shared().Settings.RefreshTime = 0.0;   // every call passes the gate
    double busSeconds = 0;
    double answers = 0;
    double elapsed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        passesUntil(machine.poll, slow);
        bus.clearRecords();
        bus.setRecording(true);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        machine.poll.PollDevice(false);
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bus.setRecording(false);
        for (const sim::BusRecord& r : bus.records()) {
            busSeconds += std::chrono::duration<double>(r.end - r.start).count();
            if (r.frame.id == 0x580u + kNode)
                answers += 1;
        }
        if (!shell::shared().Online || shell::shared().SdoErrors.SdoErrorCount != 0)
            state.SkipWithError("the pass failed");
    }
    const double n = static_cast<double>(state.iterations());
    const double bound = busSeconds + answers * kLatency;
    state.counters["answers"] = answers / n;
    state.counters["bound_ms"] = 1e3 * bound / n;
    state.counters["pass_ms"] = 1e3 * elapsed / n;
    state.counters["ratio_to_bound"] = bound > 0 ? elapsed / bound : 0;
}

void BM_FastPass(benchmark::State& state) { measurePass(state, false); }
void BM_SlowPass(benchmark::State& state) { measurePass(state, true); }
BENCHMARK(BM_FastPass)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_SlowPass)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
