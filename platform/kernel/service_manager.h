#pragma once
// The service control manager. Service records (and their Parameters values)
// are kept in "services.ini" in the system directory, so an installed service
// outlives the process; starting a kernel-driver service loads its image with
// dlopen and calls its DriverEntry. Failures set the thread's last error.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::kernel {

using ServiceHandle = std::intptr_t; // 0 = none

inline constexpr std::uint32_t SC_MANAGER_CONNECT = 0x0001;
inline constexpr std::uint32_t SC_MANAGER_CREATE_SERVICE = 0x0002;
inline constexpr std::uint32_t SC_MANAGER_ENUMERATE_SERVICE = 0x0004;
inline constexpr std::uint32_t SC_MANAGER_ALL_ACCESS = 0xF003F;
inline constexpr std::uint32_t SERVICE_ALL_ACCESS = 0xF01FF;
inline constexpr std::uint32_t SERVICE_KERNEL_DRIVER = 0x1;
inline constexpr std::uint32_t SERVICE_AUTO_START = 0x2;
inline constexpr std::uint32_t SERVICE_DEMAND_START = 0x3;
inline constexpr std::uint32_t SERVICE_ERROR_NORMAL = 0x1;

// All access needs a writable service database; connect and enumerate do not.
ServiceHandle openSCManager(std::uint32_t access);
ServiceHandle createService(ServiceHandle manager, std::string_view name, std::string_view displayName,
                            std::uint32_t access, std::uint32_t serviceType, std::uint32_t startType,
                            std::uint32_t errorControl, std::string_view imagePath);
ServiceHandle openService(ServiceHandle manager, std::string_view name, std::uint32_t access);
bool startService(ServiceHandle service);
bool closeServiceHandle(ServiceHandle handle);

// Queries for tools and tests.
bool serviceExists(std::string_view name);
bool serviceRunning(std::string_view name);
std::optional<std::string> serviceImagePath(std::string_view name);
// A value below the service's Parameters key, created when missing; false
// when the service records cannot be written.
bool setServiceParameter(std::string_view service, std::string_view valueName, std::uint32_t value);

// Registry path of a service key, as DriverEntry receives it.
std::string serviceRegistryPath(std::string_view name);

} // namespace korvane::kernel
