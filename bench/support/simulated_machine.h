#pragma once
// A machine for the benchmarks: the installed library and driver in a
// temporary system directory, LPT1 with the simulated adapter, one three-axis
// Nerx module at node 1 and 500 kbit/s (or the rate given) on a bus in `real`
// timing with 1 ms module latency before its SDO answers and its answers to
// remote requests (and any further keys of the module's section), and the
// adapter open for that node.

#include "bench/support/physical_bound.h"
#include "bench/support/program_record.h"
#include "comm/can_adapter.h"
#include "comm/tavlink_api.h"
#include "platform/kernel/machine.h"
#include "platform/ports/hardware_description.h"
#include "platform/ports/port_io.h"
#include "platform/user/message_box.h"
#include "shell/core/neighbour_services.h"
#include "sim/parallel_adapter.h"
#include "sim/world.h"
#include "tests/support/fresh_comm_state.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace korvane::bench {

class SimulatedMachine {
public:
    static constexpr int Node = 1;

    // `moduleKeys`: further lines of the module's section, such as "PdoPeriodMs=100\n".
    explicit SimulatedMachine(int kbit = 500, const std::string& moduleKeys = {})
    {
        namespace fs = std::filesystem;
        char pattern[] = "/tmp/korvane-bench-XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::runtime_error("no temporary folder");
        root_ = pattern;
        fs::create_directories(root_ / "system" / "drivers");
        fs::copy_file(fs::path(KORVANE_SHIPPED_DIR) / "libTavlink32.so", root_ / "system" / "libTavlink32.so");
        fs::copy_file(fs::path(KORVANE_SHIPPED_DIR) / "TAVDR32.SYS", root_ / "system" / "drivers" / "TAVDR32.SYS");
        std::ofstream(root_ / "hardware.ini") << "[LPT1]\nBase=0x378\nIrq=7\nBackend=sim\n[Bus]\nTiming=real\n"
                                              << "[Module1]\nModel=Nerx\nNode=" << Node
                                              << "\nBitRate=" << kbit << "\nAxes=3\nBootMs=0\nLatencyMs=1\nGuardAnswerMs=1\n"
                                              << moduleKeys;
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
        const auto row = std::find_if(comm::BaudTimingTable.begin(), comm::BaudTimingTable.end(),
                                      [kbit](const auto& timing) { return timing.rate == kbit; });
        if (row == comm::BaudTimingTable.end())
            throw std::runtime_error("no bit timing for this rate");
        comm::adapter().CanBaudIndex = static_cast<std::int16_t>(row - comm::BaudTimingTable.begin());
        comm::adapter().CanNodeId = Node;
        shell::model().WorkspaceComm.NodeID = Node;
        if (!comm::OpenCan())
            throw std::runtime_error("the adapter did not open");
    }
    ~SimulatedMachine()
    {
        comm::CloseCan();
        comm::unloadTavlink();
        shell::resetNeighbourServices();
        sim::resetSimulation();
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    SimulatedMachine(const SimulatedMachine&) = delete;
    SimulatedMachine& operator=(const SimulatedMachine&) = delete;

    // The module's answer latencies as the hardware description configures them.
    static AnswerLatency answerLatency()
    {
        const ports::DescriptionSection& module = ports::hardwareDescription().modules.at(0);
        const auto ms = [&module](const char* key) {
            return std::chrono::milliseconds(std::stoi(module.value(key).value()));
        };
        return {ms("LatencyMs"), ms("GuardAnswerMs")};
    }
    // The host on the bus: the adapter's controller.
    static const sim::CanNode* host() { return sim::world().adapter(0)->chip(); }
    // What one port access takes.
    static double portAccessSeconds() { return ports::hardwareDescription().port(0)->portAccessNs * 1e-9; }


private:
    std::filesystem::path root_;
};

} // namespace korvane::bench
