// korvane started as a new user would, then left alone: CPU time over 10 s of
// idling in the main window (target: under 2 % of one core) and peak memory.
#include "bench/shell_app/program_home.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

pid_t startProgram()
{
    pid_t pid = -1;
    char* argv[] = {const_cast<char*>(KORVANE_PROGRAM), nullptr};
    if (posix_spawn(&pid, KORVANE_PROGRAM, nullptr, nullptr, argv, environ) != 0)
        return -1;
    return pid;
}

void stopProgram(pid_t pid)
{
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// User plus system time of the process, in seconds.
double cpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

double peakResidentMiB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void BM_IdleMainWindow(benchmark::State& state)
{
    const korvane::bench::ProgramHome home("korvane-bench");
    // The first start installs the library and driver (the library greets
    // with a message box); the measured start finds them installed.
    const pid_t installer = startProgram();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    stopProgram(installer);

    for (auto _ : state) {
        const pid_t pid = startProgram();
        if (pid < 0) {
            state.SkipWithError("korvane could not be started");
            break;
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));   // start-up
        const double before = cpuSeconds(pid);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double idle = cpuSeconds(pid) - before;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        const double percent = 100.0 * idle / elapsed;
        state.counters["cpu_percent_of_one_core"] = percent;
        state.counters["target_percent"] = 2.0;
        state.counters["ratio_to_target"] = percent / 2.0;
        state.counters["peak_rss_MiB"] = peakResidentMiB(pid);
        stopProgram(pid);
    }
}

} // namespace

BENCHMARK(BM_IdleMainWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
