#pragma once
// The start procedure's view of the CAN interface library: loaded by name at
// run time (never linked at build time), so that a missing library, or one
// whose load refuses because the driver cannot be bound, is reported by the
// start procedure instead of stopping the process before main. The table of
// exports is the device communication's own.

#include "comm/tavlink_api.h"

#include <filesystem>
#include <string>

namespace korvane::program {

// Loads the library at `path` (once; later calls return the first result).
// False, with the reason in `error`, when it is missing, refuses to load or
// lacks an export.
bool loadTavlink32(const std::filesystem::path& path, std::string* error = nullptr);
// Loads the library and makes the first call into it, which binds the driver.
bool startTavlink32(const std::filesystem::path& path);
// Null while the library is not loaded.
const comm::TavlinkApi* tavlink32();
// Tests: forget a loaded library.
void unloadTavlink32();

} // namespace korvane::program
