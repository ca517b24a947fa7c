#pragma once
// The library's one link to the adapter driver: the handle opened when the
// library was loaded, the Windows family it was bound on, and the sending of
// one device-control request on that handle.

#include "platform/kernel/device_io.h"

#include <cstdint>

namespace korvane::canlib {

struct DriverLink {
    kernel::Handle handle = kernel::kInvalidHandle;
    int winPlatform = 0;
};

DriverLink& driverLink();

// False when the request could not be carried out (no driver, refused code).
bool driverRequest(std::uint32_t code, const void* request, std::uint32_t requestSize, void* reply,
                   std::uint32_t replySize);

} // namespace korvane::canlib
