// korvane started as a new user would, then left alone: CPU time over 10 s of
// idling in the main window (target: under 2 % of one core) and peak memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

pid_t startProgram(const fs::path& home)
{
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    setenv("KORVANE_SYSTEM_DIR", (home / "system").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    fs::create_directories(home / "run");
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
    const fs::path home = fs::temp_directory_path() / ("korvane-bench-" + std::to_string(getpid()));
    fs::remove_all(home);
    // The first start installs the library and driver (the library greets
    // with a message box); the measured start finds them installed.
    const pid_t installer = startProgram(home);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    stopProgram(installer);

    for (auto _ : state) {
        const pid_t pid = startProgram(home);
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
        state.counters["cpu_percent_of_one_core"] = 100.0 * idle / elapsed;
        state.counters["peak_rss_MiB"] = peakResidentMiB(pid);
        stopProgram(pid);
    }
    fs::remove_all(home);
}

} // namespace

BENCHMARK(BM_IdleMainWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
