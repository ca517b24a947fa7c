#pragma once
// Shared between the kernel stand-in's own files; not for drivers or callers.

#include <filesystem>
#include <string>
#include <string_view>

namespace korvane::kernel::detail {

std::filesystem::path systemDirectory();
bool sameName(std::string_view a, std::string_view b); // case-insensitive
std::string upper(std::string_view text);

// Starts every automatically started service once per boot.
void bootOnce();
// Unloads every driver and forgets the boot.
void unloadAllDrivers();

} // namespace korvane::kernel::detail
