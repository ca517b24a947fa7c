#pragma once
// The kernel debugger's output: what drivers print. Kept in memory for tests
// and echoed to stderr when KORVANE_KERNEL_DEBUG is set.

#include <string>
#include <string_view>

namespace korvane::kernel {

void debugPrint(std::string_view text);
std::string debugOutput();
void clearDebugOutput();

} // namespace korvane::kernel
