/*
 * Compares the versions of the installed CAN library and driver with the shipped ones and installs
 * the shipped pair when they do not fit. InstallCanDriver runs the whole sequence: paths,
 * versions, presence of the files, registry tool, copies, load. It changes nothing until the files
 * it needs are known to be present, and every result of 0 follows a message box. A result of -1
 * also covers the case where nothing was installed, so the start procedure still makes its own
 * load call afterwards.
 */
#include "shell/startup/installer_check.h"

#include "platform/user/process.h"
#include "platform/user/system_directory.h"
#include "platform/user/win_platform.h"
#include "shell/ui/ui_service.h"

#include <QCoreApplication>
#include <QString>

#include <system_error>

namespace korvane::shell {

namespace {

const QString kInstallTitle = QStringLiteral("Tavlink32 Install error");

QString native(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

void installError(const QString& text)
{
    showMessage(text, kInstallTitle, MsgIcon::Critical);
}

void filesMissing(const fs::path& first, const fs::path& second)
{
    installError(QStringLiteral("Not all driver files found for install!\r") + native(first) + QLatin1Char('\r')
                 + native(second));
}

bool isFile(const fs::path& path)
{
    // The error_code overload makes a missing or unreadable path answer false instead of throwing.
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Copies beside the target and renames into place, so that a failed copy
// never leaves a half-written library or driver behind.
bool copyInPlace(const fs::path& source, const fs::path& target, std::string& error)
{
    std::error_code ec;
    // A failure here is not checked, because the copy into the missing folder then fails and
    // reports it.
    fs::create_directories(target.parent_path(), ec);
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system and replaces the old file in one step.
    const fs::path temporary = target.string() + ".installing";
    fs::remove(temporary, ec);
    if (!fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, ec)) {
        // The message is taken before the clean-up, since remove overwrites ec.
        error = ec.message();
        fs::remove(temporary, ec);
        return false;
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        error = ec.message();
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

void runTimeErrorMessage(int kind)
{
    if (isWindows9xFamily(kind))
        installError(QStringLiteral("Undefined error! Install of Tavlink32 driver not correct!"));
    else
        installError(QStringLiteral("Tavlink32 driver can not be installed because you haven't Administrator-rights!\r"
                                    "Please restart with Administrator-rights"));
}

} // namespace

int GetWindowsKind()
{
    // Only 2, 3, 5 and -1 come from here. An unknown platform (-1) is not in the 9x family, so it
    // takes the NT paths and steps.
    switch (GetWinPlatform()) {
    case KORVANE_PLATFORM_9X: return 2;
    case KORVANE_PLATFORM_NT5: return 5;
    case KORVANE_PLATFORM_NT: return 3;
    default: return -1;
    }
}

DriverFilePaths driverFilePaths(int kind, const fs::path& systemDir, const fs::path& programDir)
{
    const fs::path shipped = programDir / "driver";
    DriverFilePaths paths;
    paths.installedLibrary = systemDir / "libTavlink32.so";
    paths.shippedLibrary = shipped / "libTavlink32.so";
    if (isWindows9xFamily(kind)) {
        paths.installedDriver = systemDir / "TAVDR32.VXD";
        paths.shippedDriver = shipped / "TAVDR32.VXD";
    } else {
        paths.installedDriver = systemDir / "drivers" / "TAVDR32.SYS";
        paths.shippedDriver = shipped / "TAVDR32.SYS";
    }
    paths.registryTool = shipped / "regini";
    paths.registryScript = shipped / "TAVDR32.INI";
    return paths;
}

bool installationNeeded(const std::optional<platform::FileVersion>& installedLibrary,
                        const std::optional<platform::FileVersion>& installedDriver,
                        const std::optional<platform::FileVersion>& shippedLibrary,
                        const std::optional<platform::FileVersion>& shippedDriver)
{
    // Any difference in the driver asks for an installation, but only an older library does. With
    // 2.0 shipped, an installed library 2.1 passes while an installed driver 2.1 does not. An
    // absent shipped version asks for nothing.
    if (!installedLibrary || !installedDriver)
        return true;
    if (shippedLibrary && *installedLibrary < *shippedLibrary)
        return true;
    // A driver of another version than the shipped one does not fit the library.
    return shippedDriver && *installedDriver != *shippedDriver;
}

fs::path programDirectory()
{
    // Needs the application object to exist, so StartOptions, whose defaults call this, must be
    // built after QApplication.
    return fs::path(QCoreApplication::applicationDirPath().toStdString());
}

InstallerActions defaultInstallerActions()
{
    // loadLibrary stays empty here. Calling an empty std::function throws, so it must be set
    // before an installation reaches its load step.
    InstallerActions actions;
    actions.runRegistryTool = [](const fs::path& tool, const fs::path& script) {
        auto child = platform::ChildProcess::start(tool.string(), {script.string()});
        // A tool that could not be started counts as failed, like one that ends with an error.
        return child && child->waitForExit().succeeded();
    };
    return actions;
}

std::int16_t InstallCanDriver(const fs::path& programDir, const InstallerActions& actions)
{
    const fs::path systemDir = platform::systemDirectory();
    if (systemDir.empty())
        return -1;
    int kind = GetWindowsKind();
    const DriverFilePaths paths = driverFilePaths(kind, systemDir, programDir);
    const auto installedLibrary = platform::readFileVersion(paths.installedLibrary);
    const auto installedDriver = platform::readFileVersion(paths.installedDriver);
    const auto shippedLibrary = platform::readFileVersion(paths.shippedLibrary);
    const auto shippedDriver = platform::readFileVersion(paths.shippedDriver);
    if (!installationNeeded(installedLibrary, installedDriver, shippedLibrary, shippedDriver))
        return -1;

    kind = GetWindowsKind();
    if (!isWindows9xFamily(kind)) {
        if (!isFile(paths.registryTool) || !isFile(paths.registryScript)) {
            filesMissing(paths.registryTool, paths.registryScript);
            return 0;
        }
    }
    if (!isFile(paths.shippedDriver) || !isFile(paths.shippedLibrary)) {
        filesMissing(paths.shippedLibrary, paths.shippedDriver);
        return 0;
    }
    // Runs before the copies, so a refused registry change leaves the installed files as they
    // were.
    if (!isWindows9xFamily(kind) && !actions.runRegistryTool(paths.registryTool, paths.registryScript)) {
        runTimeErrorMessage(kind);
        return 0;
    }
    // A failure at the driver leaves the new library in place. With 1.0 installed and 2.0 shipped,
    // the next start finds library 2.0 but driver 1.0, and installs again.
    for (const auto& [source, target] : {std::pair{paths.shippedLibrary, paths.installedLibrary},
                                         std::pair{paths.shippedDriver, paths.installedDriver}}) {
        std::string error;
        if (!copyInPlace(source, target, error)) {
            installError(QStringLiteral("Could not copy ") + native(source) + QStringLiteral(" to ") + native(target)
                         + QStringLiteral("!\r") + QString::fromStdString(error));
            return 0;
        }
    }
    if (!actions.loadLibrary(paths.installedLibrary)) {
        runTimeErrorMessage(GetWindowsKind());
        return 0;
    }
    return -1;
}

} // namespace korvane::shell
