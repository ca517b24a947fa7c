/*
 * Keeps one driver link for the whole library, built on first use so that load-time code can
 * already fill it, and refuses requests while its handle is invalid.
 */
#include "canlib/driver_link.h"

namespace korvane::canlib {

DriverLink& driverLink()
{
    static DriverLink link;
    return link;
}

bool driverRequest(std::uint32_t code, const void* request, std::uint32_t requestSize, void* reply,
                   std::uint32_t replySize)
{
    const DriverLink& link = driverLink();
    if (link.handle == kernel::kInvalidHandle)
        return false;
    std::uint32_t bytes = 0;
    return kernel::deviceIoControl(link.handle, code, request, requestSize, reply, replySize, &bytes);
}

} // namespace korvane::canlib
