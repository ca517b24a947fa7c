// The start-up window's process-data cycle with all three axes of the
// simulated module enabled in velocity mode, through the whole chain
// (libTavlink32.so -> kernel -> driver module -> simulated adapter -> bus ->
// module), bus in `real` timing at 500 kbit/s, 1 ms module latency, the
// module's transmit PDOs every 100 ms (the program's built-in default).
//
// The cycle runs as the window runs it: a 100 ms timer on the program's one
// thread, one exchange per axis per tick, and among the poll's due cycles, so
// that a poll pass runs it between two reads when it falls due. The set values change in every
// cycle, so that every exchange sends its command: the most the cycle puts on
// the bus. One run adds the device poll as the program's main loop runs it
// between events (default refresh time 100 ms), the other leaves it out to
// show what the poll's blocking passes cost the cycle.
//
// A cycle falls due 100 ms after the one before it began; its lateness is
// how long after that it finished its three exchanges, on the monotonic
// clock. Target: no cycle later than 10 ms, a tenth of its period
// (ratio_to_target = worst lateness / 10 ms, at most 1). The bus share is the
// bits of every frame the bus carried in the run (its wire time as the bus
// times it, at the bit rate) per second over 500 kbit/s, split into the
// cycle's frames (commands and the axes' transmit PDOs) and the poll's (SDO,
// node guarding, NMT).

#include "bench/support/program_record.h"
#include "bench/support/simulated_machine.h"
#include "comm/can_messages.h"
#include "comm/parameter_transfer.h"
#include "monitor/device_poll.h"
#include "platform/user/clock.h"
#include "shell/core/nmt_commands.h"
#include "shell/startup/start_procedure.h"
#include "sim/can_bus.h"
#include "sim/parallel_adapter.h"
#include "sim/world.h"
#include "startup_tuning/startup_axis_writes.h"
#include "startup_tuning/startup_pdo_cycle.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

namespace {

using namespace korvane;
using namespace std::chrono_literals;
using platform::Nanoseconds;

constexpr int Cycles = 100;
constexpr Nanoseconds Period = 100ms;
constexpr Nanoseconds Target = 10ms;
constexpr double BitRate = 500000.0;
constexpr int Axes = startup_tuning::StartupPdoCycle::AxisCount;
// Velocity set values (rpm); odd cycles add Wobble, so every command differs from the last.
constexpr std::array<std::int32_t, Axes> SetVelocity{1000, -1500, 2000};
constexpr std::int32_t Wobble = 20;

double ms(Nanoseconds t) { return std::chrono::duration<double, std::milli>(t).count(); }

enum class FrameOwner { Cycle, Poll, Other };

FrameOwner ownerOf(const sim::CanFrame& frame)
{
    const std::uint32_t node = bench::SimulatedMachine::Node;
    for (std::uint32_t a = 0; a < Axes; ++a)
        if (frame.id == 0x200 + 0x100 * a + node || frame.id == 0x180 + 0x100 * a + node)
            return FrameOwner::Cycle;
    if (frame.id == 0x600 + node || frame.id == 0x580 + node || frame.id == 0x700 + node || frame.id == 0)
        return FrameOwner::Poll;
    return FrameOwner::Other;
}

struct Tick {
    Nanoseconds start{0};
    Nanoseconds end{0};
};

void runCycle(benchmark::State& state, bool withPoll)
{
    char name[] = "bench_startup_tuning";
    char* argv[] = {name, nullptr};
    int argc = 1;
    // Lives for the run only, as the program's application does.
    QCoreApplication app(argc, argv);
    bench::SimulatedMachine machine(500, "PdoPeriodMs=100\n");
    monitor::ActualData actual;
    monitor::DueCycles dueCycles;
    monitor::DevicePoll poll(actual, comm::errorHistories()[comm::EmergencyHistory], shell::model(),
                             shell::shared(), comm::commState().NmtQueue, &dueCycles);
    shell::installMonitorServices(&poll);
    shell::SharedState& shared = shell::shared();
    shared.Online = true;
    shared.Settings.RefreshTime = 0.1;   // the program's default
    comm::UploadAllParameters();
    if (shared.DeviceProfile == 0 || shell::model().DeviceModul.AxesNum != Axes) {
        state.SkipWithError("not connected to a three-axis module of a known type");
        return;
    }
    if (comm::PutNmtFrame(shell::NmtStartNode, bench::SimulatedMachine::Node) < 0) {
        state.SkipWithError("NMT Start did not go out");
        return;
    }
    std::this_thread::sleep_for(50ms);
    poll.PollDevice(true);   // the torque scales
    shared.PollEnabled = withPoll;

    startup_tuning::StartupPdoCycle cycle;
    std::array<shell::StartupAxisSetting, Axes> settings{};
    for (int a = 0; a < Axes; ++a) {
        shell::StartupAxisSetting& s = settings[static_cast<std::size_t>(a)];
        s.Mode = startup_tuning::VelocityMode;
        s.Values = {0, SetVelocity[static_cast<std::size_t>(a)], 1000, -1000, 1000, -1000, 1000, -1000, 30, 1000};
        if (startup_tuning::writeStartupMode(a, s.Mode, Axes) != 0) {
            state.SkipWithError("the velocity mode was not written");
            return;
        }
        cycle.axis(a).PdoOn = true;
        cycle.axis(a).AxisState = startup_tuning::AxisOn;
    }

    sim::CanBus& bus = sim::world().bus();
    std::vector<Tick> ticks;
    ticks.reserve(Cycles);
    Nanoseconds begin{0};
    int pollPasses = 0;
    QTimer plcTimer;   // as the window's: 100 ms, coarse
    plcTimer.setInterval(static_cast<int>(ms(Period)));
    monitor::DueCycles::Key dueKey = 0;
    const auto runTick = [&] {
        Tick tick{platform::clockNow(), {}};
        dueCycles.ran(dueKey, platform::clockSeconds());
        const std::int32_t wobble = ticks.size() % 2 == 0 ? 0 : Wobble;
        for (int a = 0; a < Axes; ++a) {
            shell::StartupAxisSetting& s = settings[static_cast<std::size_t>(a)];
            s.Values[startup_tuning::VelocitySetValue] = SetVelocity[static_cast<std::size_t>(a)] + wobble;
            cycle.exchange(a, s, actual.Axis[static_cast<std::size_t>(a)].TorqueRes);
        }
        tick.end = platform::clockNow();
        ticks.push_back(tick);
        if (ticks.size() == Cycles) {
            plcTimer.stop();
            dueCycles.stop(dueKey);
        }
    };
    QObject::connect(&plcTimer, &QTimer::timeout, runTick);
    dueKey = dueCycles.add([&] {
        runTick();
        if (ticks.size() < Cycles)
            plcTimer.start();   // the next tick a period after this run
    });

    for (auto _ : state) {
        bus.clearRecords();
        bus.setRecording(true);
        begin = platform::clockNow();
        plcTimer.start();
        dueCycles.start(dueKey, std::chrono::duration<double>(Period).count(), platform::clockSeconds());
        // The program's main loop: events, then the poll when it falls due.
        QTimer pollWake;
        pollWake.setSingleShot(true);
        pollWake.setTimerType(Qt::PreciseTimer);
        auto* dispatcher = QAbstractEventDispatcher::instance();
        while (ticks.size() < Cycles) {
            dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!withPoll)
                continue;
            const double last = poll.LastPoll();
            poll.PollDevice(false);
            pollPasses += poll.LastPoll() != last ? 1 : 0;
            pollWake.start(shell::PollWakeMs(poll.SecondsToNextPoll()));
        }
        bus.waitIdle(1s);   // the last cycle's commands
        bus.setRecording(false);
    }
    const Nanoseconds end = ticks.back().end;

    Nanoseconds worst{std::numeric_limits<Nanoseconds::rep>::min()};
    Nanoseconds lateSum{0};
    Nanoseconds longestWork{0};
    int lateCycles = 0;
    Nanoseconds due = begin + Period;
    for (const Tick& tick : ticks) {
        const Nanoseconds lateness = tick.end - due;
        worst = std::max(worst, lateness);
        lateSum += std::max(lateness, Nanoseconds{0});
        lateCycles += lateness > Target ? 1 : 0;
        longestWork = std::max(longestWork, tick.end - tick.start);
        due = tick.start + Period;
    }

    std::array<double, 3> bits{};
    std::array<int, 3> frames{};
    int commands = 0;
    const sim::CanNode* adapter = sim::world().adapter(0)->chip();
    for (const sim::BusRecord& r : bus.records()) {
        const FrameOwner owner = ownerOf(r.frame);
        commands += owner == FrameOwner::Cycle && r.sender == adapter ? 1 : 0;
        if (r.start < begin || r.start > end)
            continue;
        bits[static_cast<std::size_t>(owner)] += std::chrono::duration<double>(r.end - r.start).count() * r.bitRate;
        ++frames[static_cast<std::size_t>(owner)];
    }
    const double seconds = std::chrono::duration<double>(end - begin).count();
    const auto share = [seconds](double b) { return b / seconds / BitRate; };

    for (int a = 0; a < Axes; ++a) {
        const startup_tuning::StartupAxisExchange& axis = cycle.axis(a);
        if (!axis.EnabledFlag || axis.ErrorFlag
            || std::abs(axis.ActualVelocity - SetVelocity[static_cast<std::size_t>(a)]) > 2 * Wobble)
            state.SkipWithError("an axis does not run at its set value");
    }
    if (!shared.Online)
        state.SkipWithError("the module went offline");

    state.counters["cycles"] = static_cast<double>(ticks.size());
    state.counters["late_worst_ms"] = ms(worst);
    state.counters["late_mean_ms"] = ms(lateSum) / static_cast<double>(ticks.size());
    state.counters["late_cycles"] = lateCycles;
    state.counters["cycle_work_worst_ms"] = ms(longestWork);
    state.counters["commands"] = commands;
    state.counters["poll_passes"] = pollPasses;
    state.counters["bus_share"] = share(bits[0] + bits[1] + bits[2]);
    state.counters["bus_share_cycle"] = share(bits[0]);
    state.counters["bus_share_poll"] = share(bits[1]);
    state.counters["frames_per_s"] = (frames[0] + frames[1] + frames[2]) / seconds;
    state.counters["ratio_to_target"] = ms(worst) / ms(Target);
}

void BM_PdoCycleWithPoll(benchmark::State& state) { runCycle(state, true); }
void BM_PdoCycleAlone(benchmark::State& state) { runCycle(state, false); }
BENCHMARK(BM_PdoCycleWithPoll)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PdoCycleAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
