// The start-up window's process-data cycle inside korvane: the program's own
// start procedure and main loop, with its display refresh and device poll
// (refresh time 100 ms, the default), connected through the communication
// window to the program's built-in hardware (the simulated adapter, one Nerx
// module with three axes at 500 kbit/s, real timing, 1 us per port access,
// 1 ms module latency, its transmit PDOs every 100 ms) and every window open
// but the tuning windows, which would take the axes' process data over.
//
// The user makes korvane the master in the communication window (it guards
// the node, so the start-up window learns the node's state), starts the node
// in the start-up window and switches process data and all three axes on in
// velocity mode. The set values then change after
// every cycle, so that each cycle sends a command to every axis, the most it
// ever sends. The window's cycle runs from its 100 ms timer, or from a poll
// pass between two of its reads when it falls due there.
//
// A run is 100 cycles (10 s). A cycle falls due 100 ms after the one before it
// began; its lateness is how long after that it finished its three exchanges,
// on the monotonic clock (the mean counts an early cycle as 0). Target: no
// cycle later than 10 ms, a tenth of its period (ratio_to_target = worst
// lateness / 10 ms, at most 1). The bus share is the bits of every frame the
// bus carried in the run (its wire time as the bus times it, at the bit rate)
// per second over 500 kbit/s, split into the cycle's frames (commands and the
// axes' transmit PDOs) and the poll's (SDO, node guarding, NMT).

#include "bench/shell_app/program_home.h"
#include "bench/support/connected_program.h"
#include "bench/support/program_record.h"
#include "platform/user/clock.h"
#include "program/program_parts.h"
#include "shell/startup/start_procedure.h"
#include "shell/ui/scripted_ui.h"
#include "shell/windows/main_window.h"
#include "sim/can_bus.h"
#include "sim/parallel_adapter.h"
#include "sim/world.h"
#include "startup_tuning/startup_pdo_cycle.h"
#include "startup_tuning/windows/startup_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>


namespace {

using namespace korvane;
using startup_tuning::VOKStartupFrm;

constexpr int Cycles = 101;   // 100 judged against the one before each
constexpr double Period = 0.1;
constexpr double Target = 0.01;
constexpr double BitRate = 500000.0;
constexpr int Axes = startup_tuning::StartupPdoCycle::AxisCount;
constexpr int Node = 1;
constexpr std::int32_t Operational = 5;   // the node's state as its guarding answer gives it
constexpr int WaitOperationalMs = 10'000;
// The axes on and at their set values.
constexpr int SettleMs = 2'000;
// Velocity set values (rpm); after every other cycle Wobble is added, so every command differs from the last.
constexpr std::array<std::int32_t, Axes> SetVelocity{1000, -1500, 2000};
constexpr std::int32_t Wobble = 20;
constexpr std::int32_t TorqueLimit = 1000;   // 0.1 %

enum class FrameOwner { Cycle, Poll, Other };

FrameOwner ownerOf(const sim::CanFrame& frame)
{
    for (std::uint32_t a = 0; a < Axes; ++a)
        if (frame.id == 0x200 + 0x100 * a + Node || frame.id == 0x180 + 0x100 * a + Node)
            return FrameOwner::Cycle;
    if (frame.id == 0x600 + Node || frame.id == 0x580 + Node || frame.id == 0x700 + Node || frame.id == 0)
        return FrameOwner::Poll;
    return FrameOwner::Other;
}

struct Tick {
    double start = 0;
    double end = 0;
};

struct Run {
    bool connected = false;
    bench::OpenWindows windows;
    bool operational = false;
    const sim::CanNode* host = nullptr;   // the adapter's controller
    std::vector<Tick> ticks;
    std::array<bool, Axes> atSetValue{};
    std::vector<sim::BusRecord> records;
};

VOKStartupFrm* startupWindow()
{
    shell::SubsystemForm* form = shell::MainFrm::instance().form(shell::FormId::VOKStartupFrm);
    return form ? qobject_cast<VOKStartupFrm*>(form->widget()) : nullptr;
}

void setVelocity(int a, std::int32_t rpm)
{
    shell::model().StartupSettings.at(static_cast<std::size_t>(a)).Values[startup_tuning::VelocitySetValue] = rpm;
}

// As the user does in the start-up window once the node is operational: the
// process data on, then each axis on.
void switchAxesOn(VOKStartupFrm& window)
{
    for (int a = 0; a < Axes; ++a) {
        window.PDOOnChk(a)->setChecked(true);
        window.OnChk(10 * (a + 1))->setChecked(true);
    }
}

void switchAxesOff(VOKStartupFrm& window)
{
    for (int a = 0; a < Axes; ++a) {
        window.OnChk(10 * (a + 1))->setChecked(false);
        window.PDOOnChk(a)->setChecked(false);
    }
}

void BM_StartupCycleInProgram(benchmark::State& state)
{
    const bench::ProgramHome home("korvane-bench-pdo-cycle");
    const bench::ProgramApplication application;

    for (auto _ : state) {
        Run run;
        run.ticks.reserve(Cycles);
        sim::CanBus* bus = nullptr;
        const auto end = [&] {
            if (VOKStartupFrm* window = startupWindow())
                switchAxesOff(*window);
            shell::shared().WorkspaceChanged = false;   // ends without the question to save
            shell::MainFrm::instance().close();
        };
        const auto measure = [&] {
            VOKStartupFrm* window = startupWindow();
            run.operational = shell::shared().NodeState == Operational;
            if (!window || !run.operational) {
                end();
                return;
            }
            bus = &sim::world().bus();
            run.host = sim::world().adapter(0)->chip();
            bus->clearRecords();
            bus->setRecording(true);
            QObject::connect(window, &VOKStartupFrm::cycleRan, window, [&, window](double began) {
                run.ticks.push_back({began, platform::clockSeconds()});
                const std::int32_t wobble = run.ticks.size() % 2 == 0 ? 0 : Wobble;
                for (int a = 0; a < Axes; ++a)
                    setVelocity(a, SetVelocity[static_cast<std::size_t>(a)] + wobble);
                if (run.ticks.size() != Cycles)
                    return;
                bus->setRecording(false);
                run.records = bus->records();
                for (int a = 0; a < Axes; ++a) {
                    const startup_tuning::StartupAxisExchange& axis = window->cycle().axis(a);
                    run.atSetValue[static_cast<std::size_t>(a)] = axis.EnabledFlag && !axis.ErrorFlag
                        && std::abs(axis.ActualVelocity - SetVelocity[static_cast<std::size_t>(a)]) <= 2 * Wobble;
                }
                QObject::disconnect(window, &VOKStartupFrm::cycleRan, nullptr, nullptr);
                QTimer::singleShot(0, end);
            });
        };
        const auto startAxes = [&] {
            if (VOKStartupFrm* window = startupWindow())
                switchAxesOn(*window);
            QTimer::singleShot(SettleMs, measure);
        };
        QTimer waitOperational;
        waitOperational.setInterval(100);
        QObject::connect(&waitOperational, &QTimer::timeout, [&] {
            if (shell::shared().NodeState != Operational)
                return;
            waitOperational.stop();
            // The window's next refresh enables the process-data buttons.
            QTimer::singleShot(200, startAxes);
        });
        int openTries = 0;
        std::function<void()> openWindows;
        openWindows = [&] {
            for (int a = 0; a < Axes; ++a) {
                setVelocity(a, SetVelocity[static_cast<std::size_t>(a)]);
                shell::model().StartupSettings.at(static_cast<std::size_t>(a)).Values[startup_tuning::TorqueLimitValue] =
                    TorqueLimit;
            }
            run.windows = bench::openEveryWindow(false);
            VOKStartupFrm* window = startupWindow();
            if (!run.windows.allShown() || !window) {
                // The menus enable their entries with the display refresh after a change of the connection.
                if (++openTries < 10)
                    QTimer::singleShot(500, openWindows);
                else
                    end();
                return;
            }
            window->ModeBtn(0)->click();   // "Start": the node operational
            // The user waits for the node's state to show operational.
            waitOperational.start();
            QTimer::singleShot(WaitOperationalMs, [&] {
                if (waitOperational.isActive()) {
                    waitOperational.stop();
                    end();
                }
            });
        };
        QTimer::singleShot(bench::ModuleBootMs, [&] {
            run.connected = bench::connectToModule();
            shell::SubsystemForm* com = shell::MainFrm::instance().form(shell::FormId::VOKComFrm);
            if (auto* master = com ? com->widget()->findChild<QCheckBox*>(QStringLiteral("MasterChk")) : nullptr)
                master->setChecked(true);
            QTimer::singleShot(bench::UserPauseMs, openWindows);
        });
        const int code = bench::runProgramMain();

        if (code != shell::kEndedNormally) {
            state.SkipWithError("the program did not run to its end");
            break;
        }
        if (!run.connected || !run.windows.allShown() || !run.operational || run.ticks.size() != Cycles) {
            state.SkipWithError("not connected, a window not open, the node not operational, or the cycle did not run");
            break;
        }
        if (run.windows.standIns != 0) {
            state.SkipWithError("a window shown is a stand-in, not the subsystem's");
            break;
        }
        if (std::find(run.atSetValue.begin(), run.atSetValue.end(), false) != run.atSetValue.end()) {
            state.SkipWithError("an axis does not run at its set value");
            break;
        }

        double worst = -std::numeric_limits<double>::infinity();
        double lateSum = 0;
        double longestWork = 0;
        double worstStart = -std::numeric_limits<double>::infinity();
        int lateCycles = 0;
        for (std::size_t i = 1; i < run.ticks.size(); ++i) {
            const double lateness = run.ticks[i].end - (run.ticks[i - 1].start + Period);
            worst = std::max(worst, lateness);
            lateSum += std::max(lateness, 0.0);
            lateCycles += lateness > Target ? 1 : 0;
            longestWork = std::max(longestWork, run.ticks[i].end - run.ticks[i].start);
            worstStart = std::max(worstStart, run.ticks[i].start - (run.ticks[i - 1].start + Period));
        }
        const double judged = static_cast<double>(run.ticks.size() - 1);

        std::array<double, 3> bits{};
        std::array<int, 3> frames{};
        int commands = 0;
        for (const sim::BusRecord& r : run.records) {
            const auto owner = static_cast<std::size_t>(ownerOf(r.frame));
            commands += owner == 0 && r.sender == run.host ? 1 : 0;
            bits[owner] += std::chrono::duration<double>(r.end - r.start).count() * r.bitRate;
            ++frames[owner];
        }
        const double seconds = run.ticks.back().end - run.ticks.front().start;
        const auto share = [seconds](double b) { return b / seconds / BitRate; };

        state.counters["windows_open"] = run.windows.shown;
        state.counters["cycles"] = judged;
        state.counters["late_worst_ms"] = 1e3 * worst;
        state.counters["late_mean_ms"] = 1e3 * lateSum / judged;
        state.counters["late_cycles"] = lateCycles;
        state.counters["cycle_work_worst_ms"] = 1e3 * longestWork;
        // How long after it fell due a cycle began at worst: the loop held elsewhere.
        state.counters["start_late_worst_ms"] = 1e3 * worstStart;
        state.counters["commands"] = commands;
        state.counters["bus_share"] = share(bits[0] + bits[1] + bits[2]);
        state.counters["bus_share_cycle"] = share(bits[0]);
        state.counters["bus_share_poll"] = share(bits[1]);
        state.counters["frames_per_s"] = (frames[0] + frames[1] + frames[2]) / seconds;
        state.counters["ratio_to_target"] = worst / Target;
    }
}
BENCHMARK(BM_StartupCycleInProgram)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
