// TAVDR32.VXD: the 9x front end of the adapter driver.
//
// The CAN state lives from dynamic init to dynamic exit, whoever holds a
// handle. The parallel ports come from the BIOS data area; the interrupt is
// installed only on request, through VPICD, and stays until removed.
#include "driver/core/can_core.h"
#include "driver/core/device_control.h"
#include "driver/core/device_requests.h"

#include "platform/kernel/interrupt_lock.h"
#include "platform/kernel/vxd_kernel.h"

#include <cstring>

namespace korvane::tavdr::vxd_front {
namespace {

using namespace korvane::kernel::vxd;

constexpr std::uint32_t kBiosLptTable = 0x408;
constexpr std::uint32_t kRequestFailed = 0xFFFFFFFFu;
constexpr std::uint32_t kInterruptTimeoutMs = 500;

// The one interrupt installed for all adapters, or null when there is none.
IrqHandle installedIrq = nullptr;
TimeOutHandle coreTimeOut = 0; // changed with interrupts disabled

std::uint32_t vxdTicks()
{
    // Milliseconds to ticks of 100 microseconds: 25 ms gives 250, so the value advances in steps
    // of at least 10.
    return getSystemTime() * 10;
}

// The line is masked before the end of interrupt is signalled, so it cannot raise the handler
// again while the nodes are being serviced. It is unmasked only when that work is done.
void LPTInt_Handler(IrqHandle irq, void* /*can*/)
{
    vpicdPhysicallyMask(irq);
    vpicdPhysicalEoi(irq);
    ServiceCANnodes();
    vpicdPhysicallyUnmask(irq);
}

// Time-outs run synchronised with the interrupt (kernel stand-in), as the
// core's steps must.
void coreTimeOutLINK(void*)
{
    // Cleared before the service call, because the core may arm the timer again from inside it;
    // clearing afterwards would lose the new handle.
    coreTimeOut = 0;
    ServiceCANtimer();
}

// Called by the core with interrupts disabled.
void armTimerLINK(std::uint32_t ticks)
{
    constexpr std::uint32_t kTicksPerMs = 10;
    cancelTimeOut(coreTimeOut);
    // Rounds up, so the time-out is not set shorter than asked: 10 ticks give 1 ms and 11 give 2
    // ms. Cancelling the old one first keeps at most one pending.
    coreTimeOut = setGlobalTimeOut((ticks + kTicksPerMs - 1) / kTicksPerMs, coreTimeOutLINK, nullptr);
}

void cancelCoreTimeOut()
{
    // Keeps an interrupt from arming a new time-out between the cancel and the clearing, which
    // would lose its handle.
    kernel::InterruptsDisabled disabled;
    cancelTimeOut(coreTimeOut);
    coreTimeOut = 0;
}

// 0 done or nothing to do, 1 refused by VPICD.
std::uint32_t installInterrupt(std::uint16_t irq)
{
    // Interrupt number 0 stands for removal, and removing when nothing is installed succeeds.
    if (irq == 0) {
        if (installedIrq) {
            vpicdPhysicallyMask(installedIrq);
            vpicdForceDefaultBehavior(installedIrq);
            installedIrq = nullptr;
        }
        return 0;
    }
    // An installed interrupt stays as it is and the call reports success, even for a different
    // number. Changing the number takes a removal first.
    if (installedIrq)
        return 0;
    IrqDescriptor descriptor;
    descriptor.irqNumber = irq;
    descriptor.options = VPICD_OPT_REF_DATA;
    descriptor.hardwareInterrupt = LPTInt_Handler;
    descriptor.irqTimeoutMs = kInterruptTimeoutMs;
    descriptor.referenceData = can;
    installedIrq = vpicdVirtualizeIrq(descriptor);
    if (!installedIrq)
        return 1;
    vpicdPhysicallyUnmask(installedIrq);
    return 0;
}

void dynamicInit()
{
    // The interrupt hooks are null because nodes do not install the interrupt here;
    // IOCTL_CAN_INTERRUPT does.
    installHost(CoreHost{vxdTicks, heapAllocate, heapFree, nullptr, nullptr, armTimerLINK});
    createState();
    LPT_Count = 0;
    bool leading = true;
    for (int i = 0; i < 4; ++i) {
        LPT_Port[i] = readBiosDataWord(kBiosLptTable + 2 * i);
        // Only the unbroken run of ports from the start counts. Words of 0x378, 0, 0x278, 0 give
        // an LPT_Count of 1, although LPT_Port[2] still receives 0x278.
        leading = leading && LPT_Port[i] != 0;
        if (leading)
            ++LPT_Count;
    }
}

void dynamicExit()
{
    // The interrupt goes first, so its handler cannot service nodes that are being destroyed. The
    // time-out is cancelled last, which also catches one armed during the teardown.
    installInterrupt(0);
    destroyState();
    cancelCoreTimeOut();
}

std::uint32_t deviceIoControl(DiocParams& p)
{
    const std::uint32_t code = p.ioControlCode;
    // Opening must be answered with 0 for the handle to be granted. Neither message touches the
    // CAN state.
    if (code == DIOC_OPEN || code == DIOC_CLOSEHANDLE)
        return 0;
    auto* in = static_cast<std::uint8_t*>(p.inBuffer);
    auto* out = static_cast<std::uint8_t*>(p.outBuffer);
    const auto setReturned = [&](std::uint32_t bytes) {
        if (p.bytesReturned)
            *p.bytesReturned = bytes;
    };
    if (const auto shape = coreRequestShape(code)) {
        // An output buffer is required only for requests that have a reply.
        if (!can || !in || p.inBufferSize < shape->requestBytes || (shape->replyBytes && !out)
            || p.outBufferSize < shape->replyBytes)
            return kRequestFailed;
        // The core works in place, so the caller's input buffer is overwritten before the reply is
        // copied out.
        const std::uint32_t replyBytes = runCoreRequest(code, in);
        std::memcpy(out, in, replyBytes);
        setReturned(replyBytes);
        return 0;
    }
    if (code == IOCTL_CAN_GET_VERSION) {
        if (!out || p.outBufferSize < sizeof(tCANversionIo))
            return kRequestFailed;
        const tCANversionIo version{CAN_DRIVER_VERSION_MAJOR, CAN_DRIVER_VERSION_MINOR};
        std::memcpy(out, &version, sizeof version);
        setReturned(sizeof version);
        return 0;
    }
    if (code == IOCTL_CAN_INTERRUPT) {
        std::uint16_t irq = 0;
        if (!in || p.inBufferSize < sizeof irq || !out || p.outBufferSize < sizeof(tCANinterruptIo))
            return kRequestFailed;
        std::memcpy(&irq, in, sizeof irq);
        // A refusal by VPICD travels in the reply as 1, while the request itself still succeeds.
        const tCANinterruptIo reply{installInterrupt(irq)};
        std::memcpy(out, &reply, sizeof reply);
        setReturned(1); // the wire reports one byte for the 32-bit result
        return 0;
    }
    outDebugString("TAVDR32: unrecognized argument\n");
    return kRequestFailed;
}

std::uint32_t controlProcedure(std::uint32_t message, DiocParams* params)
{
    switch (message) {
    case Sys_Dynamic_Device_Init: dynamicInit(); return VXD_SUCCESS;
    case Sys_Dynamic_Device_Exit: dynamicExit(); return VXD_SUCCESS;
    case W32_DEVICEIOCONTROL: return params ? deviceIoControl(*params) : kRequestFailed;
    default: return VXD_SUCCESS;
    }
}

} // namespace
} // namespace korvane::tavdr::vxd_front

extern "C" __attribute__((visibility("default")))
const korvane::kernel::vxd::DeviceDescriptor VxdDeviceDescriptor = {
    {'T', 'A', 'V', 'D', 'R', '3', '2', ' '},
    CAN_DRIVER_VERSION_MAJOR,
    CAN_DRIVER_VERSION_MINOR,
    korvane::tavdr::vxd_front::controlProcedure,
};
