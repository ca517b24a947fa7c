#pragma once
// The NT kernel services a driver module calls: driver and device objects,
// requests, interrupt objects, the hardware-description query of parallel
// controllers, service parameters, the performance counter and pool.
//
// A driver module exports one C entry, `DriverEntry`, that the service
// control manager calls with the driver object and the service's registry path.

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::kernel::nt {

using NTSTATUS = std::int32_t;
inline constexpr NTSTATUS STATUS_SUCCESS = 0;
inline constexpr NTSTATUS STATUS_UNSUCCESSFUL = static_cast<NTSTATUS>(0xC0000001);
inline constexpr NTSTATUS STATUS_NOT_IMPLEMENTED = static_cast<NTSTATUS>(0xC0000002);
inline constexpr NTSTATUS STATUS_INVALID_PARAMETER = static_cast<NTSTATUS>(0xC000000D);
inline constexpr NTSTATUS STATUS_INVALID_DEVICE_REQUEST = static_cast<NTSTATUS>(0xC0000010);
inline constexpr NTSTATUS STATUS_OBJECT_NAME_NOT_FOUND = static_cast<NTSTATUS>(0xC0000034);
inline constexpr NTSTATUS STATUS_OBJECT_NAME_COLLISION = static_cast<NTSTATUS>(0xC0000035);
inline constexpr NTSTATUS STATUS_INSUFFICIENT_RESOURCES = static_cast<NTSTATUS>(0xC000009A);
inline constexpr NTSTATUS STATUS_CANCELLED = static_cast<NTSTATUS>(0xC0000120);
inline bool ntSuccess(NTSTATUS status) { return status >= 0; }

enum MajorFunction : unsigned {
    IRP_MJ_CREATE = 0x00,
    IRP_MJ_CLOSE = 0x02,
    IRP_MJ_DEVICE_CONTROL = 0x0E,
    IRP_MJ_MAXIMUM_FUNCTION = 0x1B,
};

// One request. Device control is buffered: one system buffer of the larger of
// the two lengths holds the input on the way in and the output on the way out.
struct Irp {
    unsigned majorFunction = 0;
    std::uint32_t ioControlCode = 0;
    void* systemBuffer = nullptr;
    std::uint32_t inputBufferLength = 0;
    std::uint32_t outputBufferLength = 0;
    NTSTATUS status = STATUS_SUCCESS;
    std::uint32_t information = 0; // bytes to copy back
};

struct DriverObject;
struct DeviceObject {
    DriverObject* driver = nullptr;
    std::string name;
    void* extension = nullptr; // the driver's own device state
};

using DispatchRoutine = NTSTATUS (*)(DeviceObject* device, Irp* irp);
using UnloadRoutine = void (*)(DriverObject* driver);

struct DriverObject {
    std::string registryPath;
    DispatchRoutine majorFunction[IRP_MJ_MAXIMUM_FUNCTION + 1] = {};
    UnloadRoutine driverUnload = nullptr;
};

// The symbol a driver module exports.
using DriverEntryRoutine = NTSTATUS (*)(DriverObject* driver, const char* registryPath);
inline constexpr const char* kDriverEntrySymbol = "DriverEntry";

// Device namespace: "\Device\NAME" objects and "\DosDevices\NAME" links.
NTSTATUS ioCreateDevice(DriverObject* driver, std::string_view deviceName, DeviceObject** device);
void ioDeleteDevice(DeviceObject* device);
NTSTATUS ioCreateSymbolicLink(std::string_view linkName, std::string_view deviceName);
NTSTATUS ioDeleteSymbolicLink(std::string_view linkName);

// Interrupt objects. The routine runs under the interrupt lock (interrupt_lock.h).
struct InterruptObject;
using ServiceRoutine = bool (*)(InterruptObject* interrupt, void* context);
NTSTATUS ioConnectInterrupt(InterruptObject** interrupt, ServiceRoutine routine, void* context,
                            std::uint32_t vector, std::uint32_t level, bool latched, bool shareable);
void ioDisconnectInterrupt(InterruptObject* interrupt);

// Hardware description of parallel controllers: one controller per port, with
// a port resource and, when it has one, an interrupt resource.
inline constexpr int kInterfaceIsa = 1;
inline constexpr std::uint32_t kPrimaryVectorBase = 0x30; // vector = level + base
struct ResourceDescriptor {
    enum Type : std::uint8_t { Port = 1, Interrupt = 2 };
    Type type = Port;
    std::uint64_t start = 0;  // port
    std::uint32_t length = 0; // port
    std::uint32_t level = 0;  // interrupt
    std::uint32_t vector = 0; // interrupt
};
struct ControllerDescription {
    int interfaceType = kInterfaceIsa;
    std::uint32_t busNumber = 0;
    std::vector<ResourceDescriptor> resources;
};
using ConfigurationCallback = NTSTATUS (*)(void* context, const ControllerDescription& controller);
NTSTATUS ioQueryParallelControllers(ConfigurationCallback callback, void* context);

// Registry values below a service key ("...\Services\NAME\Parameters").
bool registryKeyExists(std::string_view keyPath);
std::optional<std::uint32_t> registryQueryDword(std::string_view keyPath, std::string_view valueName);

std::int64_t keQueryPerformanceCounter(std::int64_t* frequency);

// Timers and deferred procedure calls. A timer that expires runs its DPC on
// the kernel's timer thread with the interrupt lock held, as though the DPC
// synchronised itself with the driver's interrupt (kernel_timers.h).
struct KDPC;
using DeferredRoutine = void (*)(KDPC* dpc, void* context);
struct KDPC {
    DeferredRoutine routine = nullptr;
    void* context = nullptr;
};
struct KTIMER {
    std::uint64_t key = 0;
};
void keInitializeDpc(KDPC* dpc, DeferredRoutine routine, void* context);
void keInitializeTimer(KTIMER* timer);
// `dueTime` in 100 ns units, negative as NT takes a time relative to now (0 or
// more: at once). True when the timer was set already; setting replaces it.
bool keSetTimer(KTIMER* timer, std::int64_t dueTime, KDPC* dpc);
// True when the timer was set. Unlike NT's, it also waits for a DPC of the
// timer that is running, so that the driver can go at once afterwards.
bool keCancelTimer(KTIMER* timer);

void* exAllocatePool(std::size_t bytes); // zeroed, non-pageable
void exFreePool(void* block);

void dbgPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace korvane::kernel::nt
