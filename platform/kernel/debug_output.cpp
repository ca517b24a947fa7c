/*
 * Collects printed text in one process-wide, size-limited buffer, which callers read back as a
 * copy or empty. One mutex covers the buffer and the echo, so prints from several threads do not
 * interleave.
 */
#include "platform/kernel/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace korvane::kernel {
namespace {

// Enough for every trace of a long session; older text is dropped first.
constexpr std::size_t kKeptCharacters = 1 << 20;

struct DebugLog {
    std::mutex mutex;
    std::string text;
    const bool echo = std::getenv("KORVANE_KERNEL_DEBUG") != nullptr;
};

DebugLog& log()
{
    static DebugLog l;
    return l;
}

} // namespace

void debugPrint(std::string_view text)
{
    auto& l = log();
    std::lock_guard lock(l.mutex);
    l.text.append(text);
    // With 1,048,570 characters kept, printing 10 more gives 1,048,580, so the oldest 4 go.
    if (l.text.size() > kKeptCharacters)
        l.text.erase(0, l.text.size() - kKeptCharacters);
    if (l.echo)
        std::fwrite(text.data(), 1, text.size(), stderr);
}

std::string debugOutput()
{
    auto& l = log();
    std::lock_guard lock(l.mutex);
    return l.text;
}

void clearDebugOutput()
{
    auto& l = log();
    std::lock_guard lock(l.mutex);
    l.text.clear();
}

} // namespace korvane::kernel
