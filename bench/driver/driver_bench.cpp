// Frames per second through device control -> CAN core -> simulated adapter,
// and the port accesses each frame costs.
#include "driver/core/device_control.h"
#include "platform/kernel/device_io.h"
#include "platform/kernel/service_manager.h"
#include "platform/ports/hardware_description.h"
#include "platform/ports/port_io.h"
#include "sim/bus_tap.h"
#include "sim/world.h"
#include "tests/driver/access_checker.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace korvane;

namespace {

// A private system directory and a one-adapter machine on a fast bus, with
// the NT driver installed and its device open.
class Machine {
public:
    Machine()
    {
        root_ = std::filesystem::temp_directory_path() / ("korvane-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "system" / "drivers");
        ::setenv("KORVANE_SYSTEM_DIR", (root_ / "system").c_str(), 1);
        std::ofstream(root_ / "hardware.ini") << "[LPT1]\nBase=0x378\nIrq=7\nBackend=sim\n[Bus]\nTiming=fast\n";
        ::setenv("KORVANE_HARDWARE", (root_ / "hardware.ini").c_str(), 1);
        ports::reloadHardwareDescription();
        ports::resetRouting();
        const auto image = root_ / "system" / "drivers" / "TAVDR32.SYS";
        std::filesystem::copy_file(std::filesystem::path(KORVANE_SHIPPED_DIR) / "TAVDR32.SYS", image,
                                   std::filesystem::copy_options::overwrite_existing);
        const auto manager = kernel::openSCManager(kernel::SC_MANAGER_ALL_ACCESS);
        const auto service = kernel::createService(manager, "TAVDR32", "TAVDR32", kernel::SERVICE_ALL_ACCESS,
                                                   kernel::SERVICE_KERNEL_DRIVER, kernel::SERVICE_AUTO_START,
                                                   kernel::SERVICE_ERROR_NORMAL, image.string());
        kernel::startService(service);
        kernel::closeServiceHandle(service);
        kernel::closeServiceHandle(manager);
        handle = kernel::createFile("\\\\.\\TAVDR320", kernel::GENERIC_READ | kernel::GENERIC_WRITE, 0,
                                    kernel::OPEN_EXISTING, 0);
        checker = test::AccessChecker::install(0x378);
    }
    ~Machine()
    {
        kernel::shutdownKernel();
        checker.reset(); // it holds the adapter, which must go before the bus
        sim::resetSimulation();
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    template <typename Io>
    std::int16_t call(std::uint32_t code, Io io) const
    {
        std::uint32_t bytes = 0;
        kernel::deviceIoControl(handle, code, &io, sizeof io, &io, sizeof io, &bytes);
        return io.word;
    }

    void openNode(std::int16_t intMode) const
    {
        tCANnodeIo io{1, {}};
        io.node.intMode = intMode;
        io.node.tseg1 = 12;
        io.node.tseg2 = 1;
        io.node.clkDiv = 2;
        call(IOCTL_CAN_OPEN_NODE, io);
    }

    void openObject(std::int16_t handle, std::uint32_t id, bool transmit, std::int16_t fifoDepth) const
    {
        tCANobjIo io{handle, 0, {}};
        io.obj.id = id;
        io.obj.length = 8;
        io.obj.direction = transmit;
        io.obj.fifoMode = fifoDepth > 0;
        io.obj.fifoDepth = fifoDepth;
        io.obj.requestMode = transmit;
        call(IOCTL_CAN_OPEN_OBJ, io);
    }

    kernel::Handle handle = kernel::kInvalidHandle;
    std::shared_ptr<test::AccessChecker> checker;

private:
    std::filesystem::path root_;
};

// One frame at a time on a polled transmit object: the write, the transmit
// step, the bus; every frame changes one data byte.
void BM_SendPolled(benchmark::State& state)
{
    Machine machine;
    sim::BusTap tap(sim::world().bus(), 500000);
    machine.openNode(0);
    machine.openObject(3, 0x203, true, 0);
    machine.checker->resetCounts();
    std::uint64_t frames = 0;
    tCANdataIo io{3, {1, 2, 3, 4, 5, 6, 7, 8}};
    for (auto _ : state) {
        io.data[0] = static_cast<std::uint8_t>(frames);
        if (machine.call(IOCTL_CAN_PUT_OBJ, io) > 0)
            ++frames;
        sim::world().bus().waitIdle();
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["port accesses/frame"] =
        static_cast<double>(machine.checker->accesses()) / static_cast<double>(std::max<std::uint64_t>(frames, 1));
}
BENCHMARK(BM_SendPolled)->UseRealTime();

// One frame at a time into an interrupt-driven receive FIFO: the bus, the
// interrupt routine, and the read that takes it out.
void BM_ReceiveFifo(benchmark::State& state)
{
    Machine machine;
    sim::BusTap tap(sim::world().bus(), 500000);
    machine.openNode(1);
    machine.openObject(1, 0x100, false, 4000);
    machine.checker->resetCounts();
    std::uint64_t frames = 0;
    sim::CanFrame frame;
    frame.id = 0x100;
    frame.dlc = 8;
    for (auto _ : state) {
        frame.data[0] = static_cast<std::uint8_t>(frames);
        tap.send(frame);
        tCANmsgIo io{1, 0, {}};
        while (machine.call(IOCTL_CAN_GET_MSG, io) <= 0)
            std::this_thread::yield();
        ++frames;
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["port accesses/frame"] =
        static_cast<double>(machine.checker->accesses()) / static_cast<double>(std::max<std::uint64_t>(frames, 1));
}
BENCHMARK(BM_ReceiveFifo)->UseRealTime();

} // namespace
