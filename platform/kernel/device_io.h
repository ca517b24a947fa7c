#pragma once
// User mode's side of the kernel: open a device by name, send it device-control
// requests, close it.
//
// "\\.\NAME" opens the NT device whose "\DosDevices\NAME" link a driver made;
// "\\.\NAME.VXD" loads the 9x virtual device NAME.VXD from the system directory
// (unloaded again when its last delete-on-close handle closes). The first open
// of a process starts the automatically started services, as a boot would.
// Failures set the calling thread's last error.

#include <cstdint>
#include <string_view>

namespace korvane::kernel {

using Handle = std::intptr_t;
inline constexpr Handle kInvalidHandle = -1;

inline constexpr std::uint32_t GENERIC_READ = 0x80000000u;
inline constexpr std::uint32_t GENERIC_WRITE = 0x40000000u;
inline constexpr std::uint32_t FILE_SHARE_READ = 0x1;
inline constexpr std::uint32_t CREATE_NEW = 1;
inline constexpr std::uint32_t OPEN_EXISTING = 3;
inline constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr std::uint32_t FILE_FLAG_DELETE_ON_CLOSE = 0x04000000u;

inline constexpr std::uint32_t ERROR_INVALID_FUNCTION = 1;
inline constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr std::uint32_t ERROR_GEN_FAILURE = 31;
inline constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::uint32_t ERROR_BAD_EXE_FORMAT = 193;
inline constexpr std::uint32_t ERROR_SERVICE_ALREADY_RUNNING = 1056;
inline constexpr std::uint32_t ERROR_SERVICE_DOES_NOT_EXIST = 1060;
inline constexpr std::uint32_t ERROR_SERVICE_EXISTS = 1073;

Handle createFile(std::string_view name, std::uint32_t access, std::uint32_t shareMode,
                  std::uint32_t disposition, std::uint32_t flagsAndAttributes);
bool deviceIoControl(Handle handle, std::uint32_t code, const void* in, std::uint32_t inSize,
                     void* out, std::uint32_t outSize, std::uint32_t* bytesReturned);
bool closeHandle(Handle handle);

std::uint32_t getLastError();
void setLastError(std::uint32_t error);

// Ends the "session": closes every handle, unloads every VxD and driver and
// forgets the boot, so the next open boots again. For tests and process end.
void shutdownKernel();

// True once the process end has torn the device namespace down, and with it
// every handle: nothing can be sent or closed any more. A library's unload
// routine asks this to tell process end from an unload on its own.
bool namespaceTornDown();

} // namespace korvane::kernel
