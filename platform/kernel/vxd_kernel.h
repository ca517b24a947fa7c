#pragma once
// The Windows 9x services a virtual device module calls: the control messages
// it receives, system time, the system heap, the BIOS data area and VPICD.
//
// A VxD module exports its device descriptor under kDescriptorSymbol; the
// kernel sends it Sys_Dynamic_Device_Init when it is loaded, the open and
// close-handle notifications and the device-control requests of its handles
// as W32_DEVICEIOCONTROL, and Sys_Dynamic_Device_Exit before unloading it.

#include <cstdint>
#include <string_view>

namespace korvane::kernel::vxd {

inline constexpr std::uint32_t Sys_Dynamic_Device_Init = 0x1B;
inline constexpr std::uint32_t Sys_Dynamic_Device_Exit = 0x1C;
inline constexpr std::uint32_t W32_DEVICEIOCONTROL = 0x23;
inline constexpr std::uint32_t DIOC_OPEN = 0;
inline constexpr std::uint32_t DIOC_CLOSEHANDLE = 0xFFFFFFFFu;
inline constexpr std::uint32_t VXD_SUCCESS = 0;

struct DiocParams {
    std::uint32_t ioControlCode = 0;
    void* inBuffer = nullptr;
    std::uint32_t inBufferSize = 0;
    void* outBuffer = nullptr;
    std::uint32_t outBufferSize = 0;
    std::uint32_t* bytesReturned = nullptr;
};

// For W32_DEVICEIOCONTROL the result is the request's: 0 = success; any other
// value fails the caller's DeviceIoControl with that error.
using ControlProcedure = std::uint32_t (*)(std::uint32_t message, DiocParams* params);

struct DeviceDescriptor {
    char name[8];               // blank-padded
    std::uint8_t majorVersion;
    std::uint8_t minorVersion;
    ControlProcedure control;
};
inline constexpr const char* kDescriptorSymbol = "VxdDeviceDescriptor";

std::uint32_t getSystemTime(); // milliseconds since the system started
void* heapAllocate(std::size_t bytes); // zeroed
void heapFree(void* block);
std::uint16_t readBiosDataWord(std::uint32_t linearAddress); // 0x408..0x40E: LPT1..LPT4

// VPICD: the handler runs on the line's dispatcher under the interrupt lock.
struct VirtualIrq;
using IrqHandle = VirtualIrq*;
using HardwareInterruptProc = void (*)(IrqHandle irq, void* referenceData);
inline constexpr std::uint16_t VPICD_OPT_REF_DATA = 4;
struct IrqDescriptor {
    std::uint16_t irqNumber = 0;
    std::uint16_t options = 0;
    HardwareInterruptProc hardwareInterrupt = nullptr;
    std::uint32_t irqTimeoutMs = 500;
    void* referenceData = nullptr;
};
// Null when the IRQ is out of range or already virtualised.
IrqHandle vpicdVirtualizeIrq(const IrqDescriptor& descriptor);
void vpicdPhysicallyMask(IrqHandle irq);
void vpicdPhysicallyUnmask(IrqHandle irq);
void vpicdPhysicalEoi(IrqHandle irq);
// Gives the IRQ back to its default behaviour; the handle is gone afterwards.
void vpicdForceDefaultBehavior(IrqHandle irq);
bool vpicdIrqVirtualized(unsigned irqNumber);

// Global time-outs: the callback runs once, on the kernel's timer thread with
// the interrupt lock held (kernel_timers.h). A handle is never 0 and never
// reused, so cancelling one that has run does nothing.
using TimeOutHandle = std::uint64_t;
using TimeOutCallback = void (*)(void* referenceData);
TimeOutHandle setGlobalTimeOut(std::uint32_t milliseconds, TimeOutCallback callback, void* referenceData);
// After it returns the callback is not running (unless it is the callback
// cancelling) and never runs.
void cancelTimeOut(TimeOutHandle handle);

void outDebugString(std::string_view text);

} // namespace korvane::kernel::vxd
