// Frames per second through device control -> CAN core -> simulated adapter,
// and the port accesses each frame costs: per polled send, per polled receive
// and per interrupt receive. And a flood at wire pace in real timing, where
// every port access takes its microsecond: frames that arrive faster than the
// interrupt routine reads them are lost in the controller and flagged.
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

// A private system directory and a one-adapter machine, with the NT driver
// installed and its device open.
class Machine {
public:
    explicit Machine(const char* timing = "fast")
    {
        root_ = std::filesystem::temp_directory_path() / ("korvane-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "system" / "drivers");
        ::setenv("KORVANE_SYSTEM_DIR", (root_ / "system").c_str(), 1);
        std::ofstream(root_ / "hardware.ini") << "[LPT1]\nBase=0x378\nIrq=7\nBackend=sim\n[Bus]\nTiming=" << timing
                                              << "\n";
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

    // The result: the first word of the reply.
    template <typename Io>
    std::int16_t call(std::uint32_t code, Io io) const
    {
        return reply(code, io).word;
    }
    template <typename Io>
    Io reply(std::uint32_t code, Io io) const
    {
        std::uint32_t bytes = 0;
        kernel::deviceIoControl(handle, code, &io, sizeof io, &io, sizeof io, &bytes);
        return io;
    }

    // 500 kbit/s, or 1 Mbit/s with `fast1M`.
    void openNode(std::int16_t intMode, bool fast1M = false) const
    {
        tCANnodeIo io{1, {}};
        io.node.intMode = intMode;
        io.node.tseg1 = fast1M ? 4 : 12;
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

// The frames the receive benchmarks send: identifier 0x100, `dlc` bytes.
sim::CanFrame receivedFrame(std::uint8_t dlc = 8)
{
    sim::CanFrame frame;
    frame.id = 0x100;
    frame.dlc = dlc;
    return frame;
}

void reportFrames(benchmark::State& state, std::uint64_t frames, std::uint64_t accesses)
{
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["port accesses/frame"] =
        static_cast<double>(accesses) / static_cast<double>(std::max<std::uint64_t>(frames, 1));
}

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
    reportFrames(state, frames, machine.checker->accesses());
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
    sim::CanFrame frame = receivedFrame();
    for (auto _ : state) {
        frame.data[0] = static_cast<std::uint8_t>(frames);
        tap.send(frame);
        tCANmsgIo io{1, 0, {}};
        while (machine.call(IOCTL_CAN_GET_MSG, io) <= 0)
            std::this_thread::yield();
        ++frames;
    }
    reportFrames(state, frames, machine.checker->accesses());
}
BENCHMARK(BM_ReceiveFifo)->UseRealTime();

// One frame at a time into a polled receive object: only the read that takes
// it from the controller is counted.
void BM_ReceivePolled(benchmark::State& state)
{
    Machine machine;
    sim::BusTap tap(sim::world().bus(), 500000);
    machine.openNode(0);
    machine.openObject(1, 0x100, false, 0);
    std::uint64_t frames = 0;
    std::uint64_t accesses = 0;
    sim::CanFrame frame = receivedFrame();
    for (auto _ : state) {
        frame.data[0] = static_cast<std::uint8_t>(frames);
        tap.send(frame);
        sim::world().bus().waitIdle();
        machine.checker->resetCounts();
        tCANmsgIo io{1, 0, {}};
        if (machine.call(IOCTL_CAN_GET_MSG, io) > 0)
            ++frames;
        accesses += machine.checker->accesses();
    }
    reportFrames(state, frames, accesses);
}
BENCHMARK(BM_ReceivePolled)->UseRealTime();

// A burst of frames back to back at 1 Mbit/s into an interrupt-driven receive
// FIFO, in real timing: each frame lands in the controller at its end on the
// wire whatever the interrupt routine is doing. When the routine (its port
// accesses at 1 us each) takes longer than a frame, the next frame overwrites
// an unread one: sent - received frames are lost, and the driver flags it.
void BM_FloodAtWirePace(benchmark::State& state)
{
    const auto dataBytes = static_cast<std::uint8_t>(state.range(0));
    constexpr int kBurst = 200;
    Machine machine("real");
    sim::BusTap tap(sim::world().bus(), 1000000);
    machine.openNode(1, true);
    machine.openObject(1, 0x100, false, 4000);
    double sent = 0, received = 0, flagged = 0;
    sim::CanFrame frame = receivedFrame(dataBytes);
    for (auto _ : state) {
        for (int i = 0; i < kBurst; ++i) {
            frame.data[0] = static_cast<std::uint8_t>(i);
            tap.send(frame);
        }
        sim::world().bus().waitIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // the last routine ends
        sent += kBurst;
        tCANmsgIo io{1, 0, {}};
        while (machine.call(IOCTL_CAN_GET_MSG, io) > 0)
            ++received;
        const tCANobjStatIo status = machine.reply(IOCTL_CAN_STATUS_OBJ, tCANobjStatIo{1, {}});
        flagged += status.stat.lost != 0 ? 1 : 0;
    }
    const double bursts = static_cast<double>(state.iterations());
    state.counters["frame_us"] = sim::frameBitCount(frame) / 1.0; // at 1 Mbit/s
    state.counters["sent"] = sent / bursts;
    state.counters["received"] = received / bursts;
    state.counters["lost"] = (sent - received) / bursts;
    state.counters["bursts_flagged_lost"] = flagged / bursts;
}
BENCHMARK(BM_FloodAtWirePace)->Arg(0)->Arg(8)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
