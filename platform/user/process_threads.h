#pragma once
// The threads of this process by name. A thread that names itself where it is
// started can be told apart by tools (top -H, perf) and by the benchmarks,
// which share out the process's CPU time among its threads.

#include "platform/user/clock.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvane::platform {

// Linux keeps this many characters of a thread's name.
inline constexpr std::size_t kThreadNameLength = 15;

// A longer name is cut to its first kThreadNameLength characters rather than
// refused.
void nameThisThread(std::string_view name);
std::string currentThreadName();

struct ProcessThread {
    int tid = 0;
    std::string name;
    Nanoseconds cpu{0}; // run on a processor since the thread started
};

// Every thread of this process as it is now; one that ends while the list is
// read may be missing from it.
std::vector<ProcessThread> processThreads();

} // namespace korvane::platform
