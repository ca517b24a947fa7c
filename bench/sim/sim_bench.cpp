// Port accesses through the routing and the adapter model, bus frames in fast
// timing, and how closely real timing keeps to the bit time of the rate.

#include "platform/ports/port_io.h"
#include "platform/user/clock.h"
#include "sim/bus_tap.h"
#include "sim/can_frame.h"
#include "sim/world.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <string>

namespace {

using namespace korvane;

// One simulated adapter on LPT1, fast bus; the file lives as long as the process.
void useBenchHardware()
{
    // The lambda runs on the first call only, so later benchmarks share one file while the reset
    // below still runs on each call.
    static const std::string file = [] {
        std::string path = (std::filesystem::temp_directory_path() / "korvane-bench-hardware-XXXXXX").string();
        const int fd = mkstemp(path.data());
        if (fd >= 0)
            close(fd);
        std::ofstream(path) << "[LPT1]\nBase=0x378\nIrq=7\nBackend=sim\n[Bus]\nTiming=fast\n";
        setenv("KORVANE_HARDWARE", path.c_str(), 1);
        std::atexit([] { std::remove(file.c_str()); });
        return path;
    }();
    sim::resetSimulation();
}

// Puts the register number on the data port and pulses 0x18 on the control port, then takes the
// value in two reads of the status port, the first under control 0x12, the second under 0x13.
std::uint8_t readRegister(std::uint8_t reg)
{
    ports::outPort(0x378, reg);
    ports::outPort(0x37A, 0x18);
    ports::outPort(0x37A, 0x10);
    ports::outPort(0x37A, 0x12);
    const std::uint8_t high = ports::inPort(0x379);
    ports::outPort(0x37A, 0x13);
    const std::uint8_t low = ports::inPort(0x379);
    ports::outPort(0x37A, 0x10);
    // Bits that are equal in both reads cancel out: 0x58 and 0x08 give 0x50.
    return static_cast<std::uint8_t>(high ^ low);
}

void writeRegister(std::uint8_t reg, std::uint8_t value)
{
    ports::outPort(0x378, reg);
    ports::outPort(0x37A, 0x18);
    ports::outPort(0x37A, 0x10);
    // The data port carries first the register number and now the value, so the 0x18 pulse has to
    // come between the two writes and the 0x14 pulse after them.
    ports::outPort(0x378, value);
    ports::outPort(0x37A, 0x14);
    ports::outPort(0x37A, 0x10);
}

void BM_RegisterReadThroughPorts(benchmark::State& state)
{
    useBenchHardware();
    ports::outPort(0x37A, 0x06);
    ports::outPort(0x37A, 0x0C);
    for (auto _ : state)
        benchmark::DoNotOptimize(readRegister(0x17));
    // A register read is eight port accesses.
    state.counters["port_accesses_per_s"] = benchmark::Counter(8.0 * state.iterations(), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegisterReadThroughPorts);

void BM_RegisterWriteThroughPorts(benchmark::State& state)
{
    useBenchHardware();
    ports::outPort(0x37A, 0x06);
    ports::outPort(0x37A, 0x0C);
    // Incremented before use and wrapping from 255 to 0, so two writes in a row never carry the
    // same value.
    std::uint8_t value = 0;
    for (auto _ : state)
        writeRegister(0x17, ++value);
    state.counters["port_accesses_per_s"] = benchmark::Counter(6.0 * state.iterations(), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegisterWriteThroughPorts);

// The id is cut to 11 bits, while the data bytes count up from the uncut id modulo 256: 0x8FF
// gives frame id 0x0FF and data FF 00 01 up to 06.
sim::CanFrame benchFrame(std::uint32_t id)
{
    sim::CanFrame f;
    f.id = id & 0x7FF;
    f.dlc = 8;
    for (std::size_t i = 0; i < 8; ++i)
        f.data[i] = static_cast<std::uint8_t>(id + i);
    return f;
}

void BM_FastBusFrames(benchmark::State& state)
{
    sim::CanBus bus(sim::BusTiming::Fast);
    sim::BusTap sender(bus, 500000), receiver(bus, 500000);
    const int batch = 256;
    std::uint32_t id = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i)
            sender.send(benchFrame(++id));
        bus.waitIdle();
        // Received frames are dropped after each batch so they do not pile up, and the clean-up is
        // not timed.
        state.PauseTiming();
        receiver.clearReceived();
        state.ResumeTiming();
    }
    state.counters["frames_per_s"] = benchmark::Counter(double(batch) * state.iterations(), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(batch * state.iterations());
}
BENCHMARK(BM_FastBusFrames)->UseRealTime();

// Real timing on the real clock: the wall time of a run of back-to-back frames
// against the bit time the rate gives them. "deviation" is the relative
// difference (the target is within 0.05).
void BM_RealTimingFrameTime(benchmark::State& state)
{
    platform::useRealClock();
    const double rate = static_cast<double>(state.range(0)) * 1000.0;
    sim::CanBus bus(sim::BusTiming::Real);
    sim::BusTap sender(bus, rate), receiver(bus, rate);
    const int frames = static_cast<int>(state.range(1));
    double expectedSeconds = 0;
    double measuredSeconds = 0;
    for (auto _ : state) {
        double bits = 0;
        // Holding the bus while the frames are queued lets them run back to back on release and
        // keeps the queueing out of the measured time.
        bus.hold(true);
        for (int i = 0; i < frames; ++i) {
            const auto f = benchFrame(static_cast<std::uint32_t>(i));
            bits += sim::frameBitCount(f);
            sender.send(f);
        }
        const auto start = std::chrono::steady_clock::now();
        bus.hold(false);
        bus.waitIdle(std::chrono::seconds(60));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        expectedSeconds += bits / rate;
        measuredSeconds += took.count();
        state.SetIterationTime(took.count());
    }
    // Taken from the sums over the iterations: 0.50 s expected and 0.53 s measured give 0.06,
    // which is over the limit.
    const double deviation = std::abs(measuredSeconds - expectedSeconds) / expectedSeconds;
    state.counters["deviation"] = deviation;
    if (deviation > 0.05)
        state.SkipWithError("real timing is off the bit time by more than 5 %");
}
// Rate in kbit/s and frame count, the count being twice the rate so that the runs last about
// equally long: 2000 frames of at least 108 bits at 1 Mbit/s take at least 0.216 s, as do 20 at 10
// kbit/s.
BENCHMARK(BM_RealTimingFrameTime)
    ->Args({1000, 2000})
    ->Args({500, 1000})
    ->Args({125, 250})
    ->Args({10, 20})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace
