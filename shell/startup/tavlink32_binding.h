#pragma once
// The program's binding to the CAN interface library: loaded by name at run
// time (never linked at build time), so that a missing library, or one whose
// load refuses because the driver cannot be bound, is reported by the start
// procedure instead of stopping the process before main.

#include <cstdint>
#include <filesystem>
#include <string>

namespace korvane::shell {

// The exports the program calls, looked up once at load.
struct Tavlink32Functions {
    std::int16_t (*InpCANreg)(std::int16_t reg) = nullptr;
    std::int16_t (*CloseAllCANnodes)() = nullptr;
};

// The installed library: the system directory's libTavlink32.so.
std::filesystem::path installedTavlink32();

// Loads the library at `path` (once; later calls return the first result).
// False, with the reason in `error`, when it is missing, refuses to load or
// lacks an export.
bool loadTavlink32(const std::filesystem::path& path, std::string* error = nullptr);
// Null while the library is not loaded.
const Tavlink32Functions* tavlink32();
// Tests: forget a loaded library.
void unloadTavlink32();

} // namespace korvane::shell
