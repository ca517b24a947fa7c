#include "platform/user/process_threads.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <pthread.h>
#include <unistd.h>

namespace korvane::platform {
namespace {

// The scheduler's own count in nanoseconds where the kernel keeps it, else
// user plus system time in clock ticks.
Nanoseconds cpuTime(const std::filesystem::path& task)
{
    std::ifstream schedstat(task / "schedstat");
    long long ns = 0;
    if (schedstat >> ns)
        return Nanoseconds(ns);
    std::ifstream statFile(task / "stat");
    const std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    const auto end = stat.rfind(')'); // the name before it may hold blanks and parentheses
    if (end == std::string::npos)
        return Nanoseconds{0};
    // After the name: state, then fields 4 to 13, then utime and stime.
    std::istringstream fields(stat.substr(end + 1));
    std::string skipped;
    for (int field = 3; field <= 13; ++field)
        fields >> skipped;
    long long utime = 0, stime = 0;
    fields >> utime >> stime;
    return Nanoseconds((utime + stime) * 1'000'000'000LL / ::sysconf(_SC_CLK_TCK));
}

} // namespace

void nameThisThread(std::string_view name)
{
    const std::string kept(name.substr(0, kThreadNameLength));
    ::pthread_setname_np(::pthread_self(), kept.c_str());
}

std::string currentThreadName()
{
    char name[kThreadNameLength + 1] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    return name;
}

std::vector<ProcessThread> processThreads()
{
    std::vector<ProcessThread> threads;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        ProcessThread thread;
        thread.tid = std::atoi(entry.path().filename().c_str());
        std::ifstream comm(entry.path() / "comm");
        if (!std::getline(comm, thread.name))
            continue; // ended meanwhile
        thread.cpu = cpuTime(entry.path());
        threads.push_back(std::move(thread));
    }
    return threads;
}

} // namespace korvane::platform
