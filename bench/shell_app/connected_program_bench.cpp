// korvane as a service engineer leaves it once everything is set up:
// connected to the simulated module through the communication window (its
// parameters uploaded and taken into the workspace) and every window the
// menus open on screen; then nothing is touched for 10 s. The program's own
// start procedure runs here, with its composition root, main loop, device
// poll and display timer. The simulated adapter, bus and module run in this
// process as they do in the program's, so the process's CPU time over those
// 10 s is shared out (bench/support/cpu_by_thread.h): the simulation's
// threads, and the program's, interrupts included. Of the program's, the time
// its port accesses hold the processor is what the adapter takes, as a real
// parallel port would; the rest is the program's own work (target: under 3 %
// of one core).

#include "bench/shell_app/program_home.h"
#include "bench/support/connected_program.h"
#include "bench/support/cpu_by_thread.h"
#include "bench/support/program_record.h"
#include "monitor/device_poll.h"
#include "platform/ports/hardware_description.h"
#include "platform/user/process_threads.h"
#include "shell/core/neighbour_services.h"
#include "program/program_parts.h"
#include "shell/startup/start_procedure.h"
#include "shell/ui/scripted_ui.h"
#include "shell/windows/main_window.h"
#include "shell/windows/status_panel.h"
#include "sim/parallel_adapter.h"
#include "sim/world.h"

#include <QApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace korvane;
using shell::MainFrm;

constexpr int IdleMs = 10'000;
// After the windows opened: their first paint and the first slow poll pass.
constexpr int SettleMs = 2'000;
constexpr double TargetPercent = 3.0;

// The program's device poll, counting its working passes on the way.
class CountedPoll final : public shell::MonitorServices {
public:
    void PollDevice(bool forced) override
    {
        monitor::DevicePoll& poll = monitor::devicePoll();
        const double last = poll.LastPoll();
        poll.PollDevice(forced);
        passes += poll.LastPoll() != last ? 1 : 0;
    }
    double SecondsToNextPoll() const override { return monitor::devicePoll().SecondsToNextPoll(); }
    void CheckDeviceClock() override { monitor::devicePoll().CheckDeviceClock(); }

    int passes = 0;
};

// Each thread's share of one core over the span, by name (threads of one
// name added up), for telling which of them the program's share goes to.
using ThreadShares = std::map<std::string, double>;

ThreadShares threadShares(const std::vector<platform::ProcessThread>& before,
                          const std::vector<platform::ProcessThread>& after, double wallSeconds)
{
    std::map<int, platform::Nanoseconds> start;
    for (const platform::ProcessThread& t : before)
        start[t.tid] = t.cpu;
    ThreadShares shares;
    for (const platform::ProcessThread& t : after) {
        const auto known = start.find(t.tid);
        const platform::Nanoseconds cpu = t.cpu - (known != start.end() ? known->second : platform::Nanoseconds{0});
        shares[t.name] += 100.0 * std::chrono::duration<double>(cpu).count() / wallSeconds;
    }
    return shares;
}

void printThreadShares(const ThreadShares& shares)
{
    std::printf("CPU by thread (%% of one core):");
    for (const auto& [name, percent] : shares)
        if (percent >= 0.005)
            std::printf("  %s %.2f", name.c_str(), percent);
    std::printf("\n");
}

struct IdleSpan {
    bool connected = false;
    bool actualized = false;
    bench::OpenWindows windows;
    bench::OpenWindows windowsAtEnd;   // counted again as the span ends
    bench::CpuShares cpu;
    ThreadShares threads;
    double wallSeconds = 0;
    int refreshTicks = 0;
    int pollPasses = 0;
    std::uint64_t portAccesses = 0;
};

// Accesses to the simulated adapter on LPT1 so far.
std::uint64_t portAccesses()
{
    return sim::world().adapter(0)->portAccesses();
}

void BM_IdleConnectedProgram(benchmark::State& state)
{
    const bench::ProgramHome home("korvane-bench-connected");
    const bench::ProgramApplication application;
    CountedPoll poll;
    shell::installMonitorServices(&poll);

    // Before the program's driver connects to the adapter's interrupt line.
    const auto interrupts = bench::InterruptPassTimer::install(ports::hardwareDescription().port(0)->base);

    for (auto _ : state) {
        IdleSpan span;
        // Runs the 10 s, then closes the main window, which ends the program.
        const auto measure = [&] {
            MainFrm& window = MainFrm::instance();
            // The display refresh shows whether workspace and device differ.
            span.actualized = window.panel(QStringLiteral("DataStatus"))->picture() == QStringLiteral("GreenPoint");
            const auto ticks =
                QObject::connect(&window.MainTimer(), &QTimer::timeout, [&span] { ++span.refreshTicks; });
            const int passesBefore = poll.passes;
            const std::uint64_t accessesBefore = portAccesses();
            const bench::CpuSample cpuBefore = bench::sampleCpu(*interrupts);
            const auto threadsBefore = platform::processThreads();
            const auto start = std::chrono::steady_clock::now();
            QTimer::singleShot(IdleMs, Qt::PreciseTimer,
                           [&, ticks, passesBefore, accessesBefore, cpuBefore, threadsBefore, start] {
                const bench::CpuSample cpuAfter = bench::sampleCpu(*interrupts);
                const auto threadsAfter = platform::processThreads();
                span.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                span.cpu = bench::cpuShares(cpuBefore, cpuAfter, span.wallSeconds);
                span.threads = threadShares(threadsBefore, threadsAfter, span.wallSeconds);
                span.pollPasses = poll.passes - passesBefore;
                span.portAccesses = portAccesses() - accessesBefore;
                span.windowsAtEnd = bench::shownWindows(span.windows.wanted);
                QObject::disconnect(ticks);
                shell::shared().WorkspaceChanged = false;   // ends without the question to save
                MainFrm::instance().close();
            });
        };
        const auto openWindows = [&] {
            span.windows = bench::openEveryWindow();
            QTimer::singleShot(SettleMs, measure);
        };
        QTimer::singleShot(bench::ModuleBootMs, [&] {
            span.connected = bench::connectToModule();
            // The commands that need a connection are enabled by the next display refresh.
            QTimer::singleShot(bench::UserPauseMs, openWindows);
        });
        const int code = bench::runProgramMain();

        if (code != shell::kEndedNormally || span.wallSeconds == 0) {
            state.SkipWithError("the program did not run to its end");
            break;
        }
        if (!span.connected || !span.actualized) {
            state.SkipWithError("not connected to a module of a known type, or the workspace not actualized");
            break;
        }
        if (!span.windows.allShown() || !span.windowsAtEnd.allShown()) {
            state.SkipWithError("a window the benchmark opens is not open, or another window is");
            break;
        }
        if (span.windows.standIns != 0) {
            state.SkipWithError("a window shown is a stand-in, not the subsystem's");
            break;
        }
        state.SetIterationTime(span.wallSeconds);
        state.counters["cpu_percent_of_one_core"] = span.cpu.total;
        state.counters["simulation_threads_percent"] = span.cpu.simulation;
        state.counters["program_threads_percent"] = span.cpu.program;
        state.counters["interrupts_percent"] = span.cpu.interrupts;
        state.counters["windows_open"] = span.windows.shown;
        state.counters["refresh_ticks_per_s"] = span.refreshTicks / span.wallSeconds;
        state.counters["poll_passes_per_s"] = span.pollPasses / span.wallSeconds;
        // Each access holds the processor as long as a parallel-port access
        // does (1 us): the share of the core the adapter itself takes. Every
        // access is the program's, its interrupt routine's included.
        const double accessesPerSecond = static_cast<double>(span.portAccesses) / span.wallSeconds;
        const double portPercent =
            100.0 * accessesPerSecond * static_cast<double>(ports::hardwareDescription().port(0)->portAccessNs) * 1e-9;
        state.counters["port_accesses_per_s"] = accessesPerSecond;
        state.counters["port_time_percent"] = portPercent;
        const double ownPercent = span.cpu.program - portPercent;
        state.counters["program_less_port_percent"] = ownPercent;
        state.counters["target_percent"] = TargetPercent;
        state.counters["ratio_to_target"] = ownPercent / TargetPercent;
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
        printThreadShares(span.threads);
    }
    shell::installMonitorServices(nullptr);
}

} // namespace

BENCHMARK(BM_IdleConnectedProgram)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
