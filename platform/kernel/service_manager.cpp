/*
 * Keeps the service database in an ini file and loads the driver modules it names into this
 * process. Calls that need the database read the file afresh; only handles, running drivers and
 * the boot flag live in memory, under one mutex. A caller opens the manager, creates or opens a
 * service with that handle and starts it with the handle it gets back. Starting and booting both
 * end in loadDriver, and unloadAllDrivers undoes both. The registry queries of drivers read the
 * same file, from a service's Parameters section.
 */
#include "platform/kernel/service_manager.h"

#include "platform/kernel/debug_output.h"
#include "platform/kernel/device_io.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/kernel/nt_kernel.h"
#include "platform/user/ini_file.h"

#include <dlfcn.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <cstdlib>
#include <vector>

namespace korvane::kernel {
namespace {

constexpr std::string_view kServicesKey = "\\Registry\\Machine\\System\\CurrentControlSet\\Services\\";
constexpr std::string_view kParametersSuffix = "\\Parameters";

// The object holds pointers to routines inside the image, so they may be called only while the
// image is open.
struct LoadedDriver {
    void* image = nullptr;
    std::unique_ptr<nt::DriverObject> object;
};

// A manager handle has an empty service name. A service handle keeps just the name, not the
// database values, so each use looks the service up again.
struct HandleEntry {
    bool manager = false;
    std::uint32_t access = 0;
    std::string service;
};

struct ServiceManager {
    // Recursive because DriverEntry runs with it held, and a driver reading its parameters there
    // takes it again on the same thread.
    std::recursive_mutex mutex;
    std::map<ServiceHandle, HandleEntry> handles;
    ServiceHandle nextHandle = 0x1000;
    std::map<std::string, LoadedDriver> running; // by upper-case name
    bool booted = false;
};

ServiceManager& manager()
{
    static ServiceManager m;
    return m;
}

std::filesystem::path databaseFile()
{
    return detail::systemDirectory() / "services.ini";
}

// One section per service and one for its Parameters values.
platform::IniDocument loadDatabase()
{
    platform::IniDocument database;
    database.load(databaseFile());
    return database;
}

bool saveDatabase(const platform::IniDocument& database)
{
    std::error_code ec;
    // The error code keeps a failure here from throwing; the result of the save below is what the
    // caller sees.
    std::filesystem::create_directories(detail::systemDirectory(), ec);
    return static_cast<bool>(database.save(databaseFile()));
}

std::string parametersSection(std::string_view service)
{
    return std::string(service) + std::string(kParametersSuffix);
}

bool isService(const platform::IniDocument& database, std::string_view name)
{
    // ImagePath is what makes a section a service, so parameters written in advance do not make
    // one exist. Names with a backslash are refused, which keeps "NAME\Parameters" sections from
    // passing as services.
    return !name.empty() && name.find('\\') == std::string_view::npos && database.hasKey(name, "ImagePath");
}

std::uint32_t numberValue(const platform::IniDocument& database, std::string_view section, std::string_view key)
{
    // Base 0 accepts decimal and 0x-prefixed hexadecimal, so "16" and "0x10" are both 16. A
    // missing key or text that is no number gives 0.
    return static_cast<std::uint32_t>(std::strtoul(database.value(section, key, "0").c_str(), nullptr, 0));
}

bool databaseWritable()
{
    const auto dir = detail::systemDirectory();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const auto file = databaseFile();
    // An existing file must be writable along with its directory; before the first save the
    // directory alone decides.
    if (std::filesystem::exists(file))
        return ::access(file.c_str(), W_OK) == 0 && ::access(dir.c_str(), W_OK) == 0;
    return ::access(dir.c_str(), W_OK) == 0;
}

ServiceHandle newHandle(HandleEntry entry)
{
    auto& m = manager();
    // The caller holds the mutex. Handles run 0x1000, 0x1004 and so on, which leaves 0 free to
    // mean failure.
    const ServiceHandle h = m.nextHandle;
    m.nextHandle += 4;
    m.handles.emplace(h, std::move(entry));
    return h;
}

// Loads the image and runs its DriverEntry; the caller holds the manager lock.
std::uint32_t loadDriver(const std::string& name, const std::string& imagePath)
{
    auto& m = manager();
    // Names that differ only in case are one driver, so "Foo" cannot be loaded beside "FOO".
    const std::string key = detail::upper(name);
    if (m.running.count(key))
        return ERROR_SERVICE_ALREADY_RUNNING;
    // Checked apart from dlopen so that a missing file and an unusable one give different errors.
    if (!std::filesystem::exists(imagePath))
        return ERROR_FILE_NOT_FOUND;
    // RTLD_NOW makes an unresolved function fail here rather than at its first call inside the
    // driver. RTLD_LOCAL keeps one driver's symbols, DriverEntry among them, from resolving
    // references in modules loaded later.
    void* image = ::dlopen(imagePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!image) {
        debugPrint(std::string("service: cannot load ") + imagePath + ": " + ::dlerror() + "\n");
        return ERROR_BAD_EXE_FORMAT;
    }
    const auto entry = reinterpret_cast<nt::DriverEntryRoutine>(::dlsym(image, nt::kDriverEntrySymbol));
    if (!entry) {
        ::dlclose(image);
        return ERROR_BAD_EXE_FORMAT;
    }
    auto object = std::make_unique<nt::DriverObject>();
    object->registryPath = serviceRegistryPath(name);
    // The path passed in belongs to the driver object and lives as long as it does. When the entry
    // fails, driverUnload is not called, so DriverEntry must itself release what it made before
    // returning the error.
    const nt::NTSTATUS status = entry(object.get(), object->registryPath.c_str());
    if (!nt::ntSuccess(status)) {
        ::dlclose(image);
        return ERROR_GEN_FAILURE;
    }
    // Recorded only after success, so serviceRunning is still false during DriverEntry. Moving the
    // unique_ptr leaves the object at the address the driver was given.
    m.running.emplace(key, LoadedDriver{image, std::move(object)});
    return 0;
}

// "...\Services\NAME\Parameters" -> NAME, or empty when the path is no such key.
std::string serviceOfParametersKey(std::string_view keyPath)
{
    // The length test comes first so that the substr positions and subtractions below cannot wrap.
    // It demands a longer path than prefix and suffix together, so NAME has at least one
    // character.
    if (keyPath.size() <= kServicesKey.size() + kParametersSuffix.size()
        || !detail::sameName(keyPath.substr(0, kServicesKey.size()), kServicesKey)
        || !detail::sameName(keyPath.substr(keyPath.size() - kParametersSuffix.size()), kParametersSuffix))
        return {};
    return std::string(keyPath.substr(kServicesKey.size(),
                                      keyPath.size() - kServicesKey.size() - kParametersSuffix.size()));
}

} // namespace

std::string serviceRegistryPath(std::string_view name)
{
    return std::string(kServicesKey) + std::string(name);
}

ServiceHandle openSCManager(std::uint32_t access)
{
    std::lock_guard lock(manager().mutex);
    // Any right beyond connecting and enumerating counts as a wish to write, and is granted only
    // if this process can write the database.
    const bool wantsWrite = (access & ~(SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE)) != 0;
    if (wantsWrite && !databaseWritable()) {
        setLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    return newHandle(HandleEntry{true, access, {}});
}

ServiceHandle createService(ServiceHandle managerHandle, std::string_view name, std::string_view displayName,
                            std::uint32_t access, std::uint32_t serviceType, std::uint32_t startType,
                            std::uint32_t errorControl, std::string_view imagePath)
{
    auto& m = manager();
    std::lock_guard lock(m.mutex);
    const auto it = m.handles.find(managerHandle);
    // A service handle is refused here just like an unknown one.
    if (it == m.handles.end() || !it->second.manager) {
        setLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!(it->second.access & SC_MANAGER_CREATE_SERVICE)) {
        setLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    if (name.empty() || imagePath.empty()) {
        setLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto database = loadDatabase();
    // A section holding no ImagePath is not a clash.
    if (isService(database, name)) {
        setLastError(ERROR_SERVICE_EXISTS);
        return 0;
    }
    // These calls change a local copy; the file changes only in the save below, and without a
    // successful save no handle is given out.
    database.setValue(name, "DisplayName", displayName);
    database.setValue(name, "Type", std::to_string(serviceType));
    database.setValue(name, "Start", std::to_string(startType));
    database.setValue(name, "ErrorControl", std::to_string(errorControl));
    database.setValue(name, "ImagePath", imagePath);
    if (!saveDatabase(database)) {
        setLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    return newHandle(HandleEntry{false, access, std::string(name)});
}

ServiceHandle openService(ServiceHandle managerHandle, std::string_view name, std::uint32_t access)
{
    auto& m = manager();
    std::lock_guard lock(m.mutex);
    const auto it = m.handles.find(managerHandle);
    if (it == m.handles.end() || !it->second.manager) {
        setLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!isService(loadDatabase(), name)) {
        setLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return 0;
    }
    return newHandle(HandleEntry{false, access, std::string(name)});
}

bool startService(ServiceHandle service)
{
    auto& m = manager();
    std::lock_guard lock(m.mutex);
    const auto it = m.handles.find(service);
    if (it == m.handles.end() || it->second.manager) {
        setLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const auto database = loadDatabase();
    const std::string& name = it->second.service;
    if (!isService(database, name)) {
        setLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return false;
    }
    // Zero means loaded. A driver that already runs is an error here, while bootOnce ignores the
    // result.
    if (const std::uint32_t error = loadDriver(name, database.value(name, "ImagePath", ""))) {
        setLastError(error);
        return false;
    }
    return true;
}

bool closeServiceHandle(ServiceHandle handle)
{
    auto& m = manager();
    std::lock_guard lock(m.mutex);
    // Closing forgets the handle only; a driver started through it keeps running. Closing twice
    // fails the second time.
    if (m.handles.erase(handle) == 0) {
        setLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

bool serviceExists(std::string_view name)
{
    std::lock_guard lock(manager().mutex);
    return isService(loadDatabase(), name);
}

bool serviceRunning(std::string_view name)
{
    auto& m = manager();
    std::lock_guard lock(m.mutex);
    return m.running.count(detail::upper(name)) != 0;
}

std::optional<std::string> serviceImagePath(std::string_view name)
{
    std::lock_guard lock(manager().mutex);
    const auto database = loadDatabase();
    if (!isService(database, name))
        return std::nullopt;
    return database.value(name, "ImagePath");
}

bool setServiceParameter(std::string_view service, std::string_view valueName, std::uint32_t value)
{
    // Like a registry key, the parameters may be written before the service
    // is created: the installation applies them before the first load.
    std::lock_guard lock(manager().mutex);
    auto database = loadDatabase();
    database.setValue(parametersSection(service), valueName, std::to_string(value));
    return saveDatabase(database);
}

namespace nt {

bool registryKeyExists(std::string_view keyPath)
{
    const std::string service = serviceOfParametersKey(keyPath);
    std::lock_guard lock(manager().mutex);
    // True once a parameter has been saved for the service, whether or not the service itself was
    // created.
    return !service.empty() && loadDatabase().hasSection(parametersSection(service));
}

std::optional<std::uint32_t> registryQueryDword(std::string_view keyPath, std::string_view valueName)
{
    const std::string service = serviceOfParametersKey(keyPath);
    std::lock_guard lock(manager().mutex);
    if (service.empty())
        return std::nullopt;
    const auto database = loadDatabase();
    // Tested separately because numberValue gives 0 for a missing value, which a driver could not
    // tell from a stored 0.
    if (!database.hasKey(parametersSection(service), valueName))
        return std::nullopt;
    return numberValue(database, parametersSection(service), valueName);
}

} // namespace nt

namespace detail {

void bootOnce()
{
    auto& m = manager();
    std::lock_guard lock(m.mutex);
    if (m.booted)
        return;
    // Set before loading, so a nested call from a DriverEntry returns at once, and a driver that
    // fails is not tried again until unloadAllDrivers clears the flag.
    m.booted = true;
    const auto database = loadDatabase();
    // Start types up to automatic are loaded and demand-start services are left to startService. A
    // missing Start reads as 0 and is therefore loaded, but a missing Type is not a kernel driver.
    // One failed load does not stop the rest.
    for (const auto& name : database.sectionNames())
        if (isService(database, name) && numberValue(database, name, "Type") == SERVICE_KERNEL_DRIVER
            && numberValue(database, name, "Start") <= SERVICE_AUTO_START)
            loadDriver(name, database.value(name, "ImagePath", ""));
}

void unloadAllDrivers()
{
    auto& m = manager();
    std::lock_guard lock(m.mutex);
    // Each unload routine must run before its image is closed, since its code lives there. A
    // driver without one is just closed.
    for (auto& [name, driver] : m.running) {
        if (driver.object->driverUnload)
            driver.object->driverUnload(driver.object.get());
        ::dlclose(driver.image);
    }
    m.running.clear();
    // Handles from before are invalid from here on. The counter is not reset, so a stale handle
    // does not come to name a new entry.
    m.handles.clear();
    m.booted = false;
}

} // namespace detail

} // namespace korvane::kernel
