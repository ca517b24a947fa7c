#pragma once
// The driver-file installer check run before the first call into the CAN
// library: the installed library and driver must be present, the library not
// older than the shipped one and the driver of the shipped version; otherwise
// the shipped files are installed (on the NT family after the registry tool
// has applied the driver's service parameters) and the library is loaded.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/user/file_version.h"

namespace korvane::shell {

namespace fs = std::filesystem;

// -1 unknown, 1 Windows 95, 2 Windows 98/Me, 3 NT 4, 4 NT 3, 5 NT 5.
int GetWindowsKind();
constexpr bool isWindows9xFamily(int kind) { return kind == 1 || kind == 2; }

struct DriverFilePaths {
    fs::path installedLibrary;
    fs::path installedDriver;
    fs::path shippedLibrary;
    fs::path shippedDriver;
    fs::path registryTool;     // NT family
    fs::path registryScript;   // NT family
};

// The files of the Windows family `kind`; the shipped ones lie in "driver"
// below the program's folder.
DriverFilePaths driverFilePaths(int kind, const fs::path& systemDir, const fs::path& programDir);

// Whether the installed files need replacing.
bool installationNeeded(const std::optional<platform::FileVersion>& installedLibrary,
                        const std::optional<platform::FileVersion>& installedDriver,
                        const std::optional<platform::FileVersion>& shippedLibrary,
                        const std::optional<platform::FileVersion>& shippedDriver);

struct InstallerActions {
    // Applies the registry script with the registry tool; false when it failed.
    std::function<bool(const fs::path& tool, const fs::path& script)> runRegistryTool;
    // Loads the installed library (the first call into it); false when it
    // cannot be loaded. The program's composition root gives it.
    std::function<bool(const fs::path& library)> loadLibrary;
};

// The program's folder and the real registry tool run.
fs::path programDirectory();
InstallerActions defaultInstallerActions();

// -1: start-up may go on; 0: failed, the user has seen why.
std::int16_t InstallCanDriver(const fs::path& programDir, const InstallerActions& actions);

} // namespace korvane::shell
