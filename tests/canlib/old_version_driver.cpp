// A driver image for the loading tests: it makes the TAVDR320 device like the
// real driver but answers the version query with 1.4.

#include "driver/core/device_control.h"
#include "platform/kernel/nt_kernel.h"

#include <cstring>

using namespace korvane::kernel::nt;

namespace {

// DriverEntry creates the device and its link and fills the dispatch table; after that, opening
// and closing succeed without further work and the version query reports 1.4. `device` is kept
// from DriverEntry for unload to delete.
constexpr const char* kDevice = "\\Device\\TAVDR320";
constexpr const char* kLink = "\\DosDevices\\TAVDR320";
DeviceObject* device = nullptr;

NTSTATUS complete(DeviceObject*, Irp* irp)
{
    irp->information = 0;
    return irp->status = STATUS_SUCCESS;
}

NTSTATUS control(DeviceObject*, Irp* irp)
{
    // Requests other than the version query are rejected, and so is a reply buffer too small for
    // the copy below.
    if (irp->ioControlCode != IOCTL_CAN_GET_VERSION || irp->outputBufferLength < sizeof(tCANversionIo))
        return irp->status = STATUS_INVALID_PARAMETER;
    const tCANversionIo version{1, 4};
    std::memcpy(irp->systemBuffer, &version, sizeof version);
    // Tells the kernel how many reply bytes are valid.
    irp->information = sizeof version;
    return irp->status = STATUS_SUCCESS;
}

void unload(DriverObject*)
{
    ioDeleteSymbolicLink(kLink);
    ioDeleteDevice(device);
}

} // namespace

extern "C" __attribute__((visibility("default"))) NTSTATUS DriverEntry(DriverObject* driver, const char*)
{
    NTSTATUS status = ioCreateDevice(driver, kDevice, &device);
    if (!ntSuccess(status))
        return status;
    status = ioCreateSymbolicLink(kLink, kDevice);
    if (!ntSuccess(status)) {
        // Undone by hand, as driverUnload is not yet set at this point.
        ioDeleteDevice(device);
        return status;
    }
    driver->majorFunction[IRP_MJ_CREATE] = complete;
    driver->majorFunction[IRP_MJ_CLOSE] = complete;
    driver->majorFunction[IRP_MJ_DEVICE_CONTROL] = control;
    driver->driverUnload = unload;
    return STATUS_SUCCESS;
}
