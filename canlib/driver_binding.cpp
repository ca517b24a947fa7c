// Binding the adapter driver when the library is loaded, releasing it when
// the library is unloaded. On Windows 9x the driver is a dynamically loaded
// VxD that lives as long as our handle; on Windows NT it is a kernel driver
// service, installed and started here on the first load. A load that cannot
// bind a driver of version 1.5 is refused.

#include "canlib/Tavlink32.h"
#include "canlib/driver_link.h"

#include "driver/core/device_control.h"
#include "platform/kernel/device_io.h"
#include "platform/kernel/service_manager.h"
#include "platform/user/library_loader.h"
#include "platform/user/message_box.h"
#include "platform/user/system_directory.h"
#include "platform/user/win_platform.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace korvane::canlib {
namespace {

constexpr const char* kDriverName = "TAVDR32";
constexpr const char* kVxdFile = "TAVDR32.VXD";
constexpr const char* kSysFile = "TAVDR32.SYS";

void warn(const std::string& text)
{
    korvane_message_box(text.c_str(), "Tavlink32.DLL", KORVANE_MB_OK | KORVANE_MB_ICONWARNING);
}

template <typename... Args>
std::string format(const char* pattern, Args... args)
{
    char text[1024];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

bool openDriverDevice(const char* name, kernel::Handle* store)
{
    const std::string device = std::string("\\\\.\\") + name + "0";
    const kernel::Handle handle =
        kernel::createFile(device, kernel::GENERIC_READ | kernel::GENERIC_WRITE, kernel::FILE_SHARE_READ,
                           kernel::OPEN_EXISTING, kernel::FILE_ATTRIBUTE_NORMAL);
    if (handle == kernel::kInvalidHandle)
        return false;
    if (store)
        *store = handle;
    else
        kernel::closeHandle(handle);
    return true;
}

bool createDriverService(kernel::ServiceHandle manager, const char* name, const std::string& path)
{
    const kernel::ServiceHandle service =
        kernel::createService(manager, name, name, kernel::SERVICE_ALL_ACCESS, kernel::SERVICE_KERNEL_DRIVER,
                              kernel::SERVICE_AUTO_START, kernel::SERVICE_ERROR_NORMAL, path);
    if (service == 0)
        return kernel::getLastError() == kernel::ERROR_SERVICE_EXISTS;
    kernel::closeServiceHandle(service);
    return true;
}

bool startDriverService(kernel::ServiceHandle manager, const char* name)
{
    kernel::ServiceHandle service = kernel::openService(manager, name, kernel::SERVICE_ALL_ACCESS);
    if (service == 0)
        service = kernel::openService(manager, name, kernel::SERVICE_ALL_ACCESS);
    if (service == 0)
        return false;
    const bool started =
        kernel::startService(service) || kernel::getLastError() == kernel::ERROR_SERVICE_ALREADY_RUNNING;
    kernel::closeServiceHandle(service);
    return started;
}

bool installDriverService(const char* name, const std::string& path, kernel::Handle* store)
{
    kernel::ServiceHandle manager = kernel::openSCManager(kernel::SC_MANAGER_ALL_ACCESS);
    if (manager == 0)
        manager = kernel::openSCManager(kernel::SC_MANAGER_CONNECT | kernel::SC_MANAGER_ENUMERATE_SERVICE);
    if (manager == 0)
        return false;
    createDriverService(manager, name, path);
    startDriverService(manager, name);
    const bool opened = openDriverDevice(name, store);
    kernel::closeServiceHandle(manager);
    return opened;
}

bool bindDriver()
{
    DriverLink& link = driverLink();
    link.winPlatform = GetWinPlatform();
    const std::string systemDir = platform::systemDirectory().string();
    if (systemDir.empty() && link.winPlatform != KORVANE_PLATFORM_9X) {
        warn("Could not find system root!");
        return false;
    }

    std::string path;
    if (link.winPlatform == KORVANE_PLATFORM_9X) {
        path = systemDir + "/" + kVxdFile;
        link.handle = kernel::createFile(std::string("\\\\.\\") + kVxdFile, 0, 0, kernel::CREATE_NEW,
                                         kernel::FILE_FLAG_DELETE_ON_CLOSE);
        if (link.handle == kernel::kInvalidHandle) {
            warn(format("Cannot load driver: \n\n%s\nError Number: %08" PRIx32, path.c_str(),
                        kernel::getLastError()));
            return false;
        }
    } else if (link.winPlatform == KORVANE_PLATFORM_NT) {
        path = systemDir + "/drivers/" + kSysFile;
        if (!openDriverDevice(kDriverName, &link.handle)) {
            if (!installDriverService(kDriverName, path, &link.handle)) {
                warn(format("Cannot load/start driver: \n\n%s\n\nThe driver is not correct installed!\n"
                            "For install you must start this PC with Administrator rights!",
                            path.c_str()));
                return false;
            }
            warn(format("Driver: \n\n%s\n\nThe driver is now correct installed!", path.c_str()));
        }
    } else {
        return false; // Windows NT 5.x: not supported, and nothing to say
    }

    std::uint8_t reply[32]{};
    std::uint32_t bytes = 0;
    kernel::deviceIoControl(link.handle, IOCTL_CAN_GET_VERSION, nullptr, 0, reply, sizeof reply, &bytes);
    const int major = reply[0] | (reply[1] << 8);
    const int minor = reply[2] | (reply[3] << 8);
    if (major != CAN_DRIVER_VERSION_MAJOR || minor != CAN_DRIVER_VERSION_MINOR) {
        warn(format("Incorrect driver version: VERS %i.%i\n\n%s\n\nYou must have VERS %i.%i", major, minor,
                    path.c_str(), int{CAN_DRIVER_VERSION_MAJOR}, int{CAN_DRIVER_VERSION_MINOR}));
        kernel::closeHandle(link.handle);
        link.handle = kernel::kInvalidHandle;
        return false;
    }
    return true;
}

__attribute__((constructor)) void attachLibrary()
{
    korvane_report_attach(bindDriver() ? 1 : 0);
}

__attribute__((destructor)) void detachLibrary()
{
    DriverLink& link = driverLink();
    // At process end the kernel stand-in, the ports and the simulation have
    // already been torn down by their exit handlers, and the nodes end with
    // the process: nothing is left to close through them. The library keeps
    // no exit handler of its own to learn this: one could outlive its unload.
    if (link.handle == kernel::kInvalidHandle || kernel::namespaceTornDown())
        return;
    CloseAllCANnodes();
    kernel::closeHandle(link.handle);
    link.handle = kernel::kInvalidHandle;
}

} // namespace
} // namespace korvane::canlib
