#pragma once
// Replacing a file so that readers see either the old content or the new,
// never half of it: the new content goes to a temporary file in the same
// folder, is synced, and is renamed over the old file.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace korvane::platform {

// On failure returns false, describes the cause in `error` (when given) and
// leaves the old file, if any, as it was; no temporary file is left behind.
// A symbolic link is followed: its target is replaced, the link stays. The
// new file keeps the old file's permissions; a new file gets 0666 less umask.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view content,
                         std::string* error = nullptr);

// Tests make a step fail: the hook is asked before each step, and a true
// answer makes that step fail as an I/O error would. An empty hook removes it.
// Process-wide.
enum class AtomicWriteStep { CreateTemporary, Write, Sync, Rename };
void setAtomicWriteFaultForTesting(std::function<bool(AtomicWriteStep)> fail);

} // namespace korvane::platform
