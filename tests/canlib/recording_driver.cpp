// A driver image for the tests of the CAN operations: it makes the TAVDR320
// device, answers the version query with 1.5 and records every other request
// byte for byte. Its reply is a pattern the test can recognise: result word
// 0x0123, then byte i = 0xA0 + i up to the reply length. The test reaches the
// record through the exported functions below (dlopen with RTLD_NOLOAD).

#include "driver/core/device_control.h"
#include "platform/kernel/nt_kernel.h"

#include <cstring>
#include <vector>

using namespace korvane::kernel::nt;

namespace {

constexpr const char* kDevice = "\\Device\\TAVDR320";
constexpr const char* kLink = "\\DosDevices\\TAVDR320";
DeviceObject* device = nullptr;

struct Recorded {
    std::uint32_t code;
    std::vector<std::uint8_t> request;
    std::uint32_t replySize;
};
std::vector<Recorded> recorded;
bool failing = false;

NTSTATUS complete(DeviceObject*, Irp* irp)
{
    irp->information = 0;
    return irp->status = STATUS_SUCCESS;
}

NTSTATUS control(DeviceObject*, Irp* irp)
{
    auto* buffer = static_cast<std::uint8_t*>(irp->systemBuffer);
    irp->information = 0;
    if (irp->ioControlCode == IOCTL_CAN_GET_VERSION) {
        const tCANversionIo version{CAN_DRIVER_VERSION_MAJOR, CAN_DRIVER_VERSION_MINOR};
        std::memcpy(buffer, &version, sizeof version);
        irp->information = sizeof version;
        return irp->status = STATUS_SUCCESS;
    }
    recorded.push_back({irp->ioControlCode,
                        std::vector<std::uint8_t>(buffer, buffer + (buffer ? irp->inputBufferLength : 0)),
                        irp->outputBufferLength});
    if (failing)
        return irp->status = STATUS_INVALID_PARAMETER;
    for (std::uint32_t i = 0; i < irp->outputBufferLength; ++i)
        buffer[i] = static_cast<std::uint8_t>(0xA0 + i);
    if (irp->outputBufferLength >= 2) {
        buffer[0] = 0x23;
        buffer[1] = 0x01;
    }
    irp->information = irp->outputBufferLength;
    return irp->status = STATUS_SUCCESS;
}

void unload(DriverObject*)
{
    ioDeleteSymbolicLink(kLink);
    ioDeleteDevice(device);
}

} // namespace

#define RECORDER_API extern "C" __attribute__((visibility("default")))

RECORDER_API NTSTATUS DriverEntry(DriverObject* driver, const char*)
{
    recorded.clear();
    failing = false;
    NTSTATUS status = ioCreateDevice(driver, kDevice, &device);
    if (!ntSuccess(status))
        return status;
    status = ioCreateSymbolicLink(kLink, kDevice);
    if (!ntSuccess(status)) {
        ioDeleteDevice(device);
        return status;
    }
    driver->majorFunction[IRP_MJ_CREATE] = complete;
    driver->majorFunction[IRP_MJ_CLOSE] = complete;
    driver->majorFunction[IRP_MJ_DEVICE_CONTROL] = control;
    driver->driverUnload = unload;
    return STATUS_SUCCESS;
}

RECORDER_API std::size_t recorderCount()
{
    return recorded.size();
}

// Request bytes of request `index`; its code and reply size through the pointers.
RECORDER_API const std::uint8_t* recorderRequest(std::size_t index, std::uint32_t* code, std::uint32_t* requestSize,
                                                 std::uint32_t* replySize)
{
    const Recorded& r = recorded.at(index);
    *code = r.code;
    *requestSize = static_cast<std::uint32_t>(r.request.size());
    *replySize = r.replySize;
    return r.request.data();
}

RECORDER_API void recorderReset(bool failRequests)
{
    recorded.clear();
    failing = failRequests;
}
