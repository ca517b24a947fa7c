#pragma once
// The system directory: where the CAN library is installed and, below it in
// "drivers", the driver modules. $KORVANE_SYSTEM_DIR names it; without it (or
// when it is empty) it is ~/.local/share/korvane/system.

#include <filesystem>

namespace korvane::platform {

// Empty when neither the variable nor a home folder is known. The folder is
// not created here.
std::filesystem::path systemDirectory();

} // namespace korvane::platform
