// TAVDR32.SYS: the NT front end of the adapter driver.
//
// One device, TAVDR320, that user mode opens by name; one open handle at a
// time, which owns the whole CAN state. The parallel ports and their
// interrupts come from the hardware description. Each adapter's interrupt is
// connected while at least one interrupt-mode node on that adapter is open.
#include "driver/core/can_core.h"
#include "driver/core/device_control.h"
#include "driver/core/device_requests.h"

#include "platform/kernel/nt_kernel.h"

#include <cstring>
#include <new>
#include <string>

namespace korvane::tavdr::nt_front {
namespace {

using namespace korvane::kernel::nt;

// Sizes the port, interrupt and user tables alike, so an adapter index checked against it fits all
// three.
constexpr int kMaxPorts = 4;

#define TRACE(...) dbgPrint("TAVDR32: " __VA_ARGS__)

// One parallel port as the hardware description reports it. ParallelPortConfig fills the record at
// the port's index in LPT_Port, and connect reads the interrupt half, which means something only
// when hasInterrupt is set.
struct PortRecord {
    int interfaceType = 0;
    std::uint32_t busNumber = 0;
    std::uint64_t start = 0;
    std::uint32_t length = 0;
    bool hasInterrupt = false; // the controller's own interrupt
    std::uint32_t level = 0;
    std::uint32_t vector = 0;
};

class TAVDR32Device {
public:
    explicit TAVDR32Device(DriverObject* driver, unsigned unit);
    ~TAVDR32Device();

    NTSTATUS constructionStatus() const { return status_; }
    NTSTATUS Create(Irp& irp);
    NTSTATUS Close(Irp& irp);
    NTSTATUS DeviceControl(Irp& irp);

    // index >= 0: connect the interrupt of adapter `index`; < 0: disconnect all.
    bool Init_HWInt(int index);
    bool acquireInterrupt(int adapter);
    void releaseInterrupt(int adapter);

    static bool LPTInt_HandlerLINK(InterruptObject* interrupt, void* context);

    PortRecord ports[kMaxPorts];
    // Counts the interrupt resources seen on all controllers, including those that could not be
    // tied to a port, so a nonzero count does not mean that a given adapter has an interrupt.
    int irqCount = 0;

private:
    bool connect(int adapter);
    void disconnect(int adapter);

    NTSTATUS status_ = STATUS_SUCCESS;
    DeviceObject* device_ = nullptr;
    std::string deviceName_;
    std::string linkName_;
    InterruptObject* interrupts_[kMaxPorts] = {};
    // Successful acquires not yet released, per adapter. The interrupt is disconnected when the
    // count falls back to 0.
    int users_[kMaxPorts] = {};
};

class TAVDR32 {
public:
    NTSTATUS DriverEntry(DriverObject* driver, const char* registryPath);
    void Unload();
    void LoadRegistryParameters(const std::string& parametersKey);
    static NTSTATUS ParallelPortConfigLINK(void* context, const ControllerDescription& controller);
    NTSTATUS ParallelPortConfig(const ControllerDescription& controller);

    std::uint32_t breakOnEntry = 0;
};

TAVDR32 theDriver;
// Created by DriverEntry and deleted by Unload. The host hooks and the port callback are plain
// functions with no object of their own, so they reach the device through this pointer.
TAVDR32Device* pTAVDR32Device = nullptr;
// The core's timer.
KTIMER coreTimer;
KDPC coreTimerDpc;

// ---- time base and memory for the core -------------------------------------

std::uint32_t ntTicks()
{
    std::int64_t frequency = 0;
    const std::int64_t counter = keQueryPerformanceCounter(&frequency);
    // Scales the counter to ticks of 100 microseconds: at 10,000,000 counts a second, a counter of
    // 25,000 gives 25 ticks. The cast keeps the low 32 bits, so the value wraps after roughly five
    // days and only differences between readings are meaningful.
    return static_cast<std::uint32_t>(counter * 10000 / frequency);
}

bool acquireLINK(int adapter)
{
    return pTAVDR32Device && pTAVDR32Device->acquireInterrupt(adapter);
}

void releaseLINK(int adapter)
{
    if (pTAVDR32Device)
        pTAVDR32Device->releaseInterrupt(adapter);
}

// The DPC runs synchronised with the interrupt (kernel stand-in), as the
// core's steps must.
void coreTimerDpcLINK(KDPC*, void*)
{
    ServiceCANtimer();
}

void armTimerLINK(std::uint32_t ticks)
{
    constexpr std::int64_t kHundredNsPerTick = 1000;
    // A negative due time is relative to now, in units of 100 ns, so 5 ticks become -5000, which
    // is 500 microseconds. Setting a timer that is already queued replaces its due time, so one
    // request at most is pending.
    keSetTimer(&coreTimer, -static_cast<std::int64_t>(ticks) * kHundredNsPerTick, &coreTimerDpc);
}

// ---- device -----------------------------------------------------------------

TAVDR32Device::TAVDR32Device(DriverObject* driver, unsigned unit)
    : deviceName_("\\Device\\TAVDR32" + std::to_string(unit)),
      linkName_("\\DosDevices\\TAVDR32" + std::to_string(unit))
{
    status_ = ioCreateDevice(driver, deviceName_, &device_);
    if (!ntSuccess(status_))
        return;
    // The dispatch functions get only the device object and find their way back to this instance
    // through the extension.
    device_->extension = this;
    // If only the link fails, the device already exists. DriverEntry then sees the failed status
    // and deletes this object, and the destructor removes the device.
    status_ = ioCreateSymbolicLink(linkName_, deviceName_);
}

TAVDR32Device::~TAVDR32Device()
{
    // Interrupts go before the device, so that the handler can no longer be entered once the
    // object is being torn down.
    for (int adapter = 0; adapter < kMaxPorts; ++adapter)
        if (interrupts_[adapter])
            disconnect(adapter);
    if (device_) {
        ioDeleteSymbolicLink(linkName_);
        ioDeleteDevice(device_);
    }
}

NTSTATUS TAVDR32Device::Create(Irp& irp)
{
    TRACE("Entering Create, IRP_MJ_CREATE\n");
    // The CAN state doubles as the open marker: while it exists a second open is refused, which
    // gives the single handle sole ownership of it.
    if (can) {
        TRACE("Error allocate memory for canstruct. Memory already in use!\n");
        irp.status = STATUS_UNSUCCESSFUL;
        return irp.status;
    }
    if (!createState()) {
        TRACE("Error allocate memory for canstruct!\n");
        irp.status = STATUS_UNSUCCESSFUL;
        return irp.status;
    }
    irp.status = STATUS_SUCCESS;
    return irp.status;
}

NTSTATUS TAVDR32Device::Close(Irp& irp)
{
    TRACE("Entering Close, IRP_MJ_CLOSE\n");
    // Every node, object and FIFO goes before the state: controllers back in
    // initialisation, adapters reset, interrupts disconnected, and the core's
    // timer neither armed nor running.
    destroyState();
    keCancelTimer(&coreTimer);
    // Catches whatever is still connected after the state is gone. Finding nothing is normal here,
    // so the result is ignored.
    Init_HWInt(-1);
    irp.status = STATUS_SUCCESS;
    return irp.status;
}

// Request and reply share the one system buffer, so a reply overwrites its request. The
// information field is the number of bytes handed back to the caller, and it stays 0 on each
// refusal.
NTSTATUS TAVDR32Device::DeviceControl(Irp& irp)
{
    irp.information = 0;
    auto* buffer = static_cast<std::uint8_t*>(irp.systemBuffer);
    const std::uint32_t code = irp.ioControlCode;
    // Core requests state their sizes through their shape. Both lengths are checked before
    // runCoreRequest, because it works in place on the buffer and is told no length.
    if (const auto shape = coreRequestShape(code)) {
        if (!can || !buffer || irp.inputBufferLength < shape->requestBytes
            || irp.outputBufferLength < shape->replyBytes)
            return irp.status = STATUS_INVALID_PARAMETER;
        irp.information = runCoreRequest(code, buffer);
        return irp.status = STATUS_SUCCESS;
    }
    // Answered without looking at the CAN state. A buffer that is too short fails the condition
    // and falls through to the invalid parameter status at the end.
    if (code == IOCTL_CAN_GET_VERSION && buffer && irp.outputBufferLength >= sizeof(tCANversionIo)) {
        const tCANversionIo version{CAN_DRIVER_VERSION_MAJOR, CAN_DRIVER_VERSION_MINOR};
        std::memcpy(buffer, &version, sizeof version);
        irp.information = sizeof version;
        return irp.status = STATUS_SUCCESS;
    }
    if (code == IOCTL_CAN_GET_ENTRIES && buffer && irp.outputBufferLength >= sizeof(tCANentriesIo)) {
        // Kernel entry addresses do not fit 32 bits here; no caller uses them.
        const tCANentriesIo entries{};
        std::memcpy(buffer, &entries, sizeof entries);
        irp.information = sizeof entries;
        return irp.status = STATUS_SUCCESS;
    }
    return irp.status = STATUS_INVALID_PARAMETER;
}

// Called through Init_HWInt, which has checked that the state exists, the index is in range and
// the slot is empty. The state is needed because the vector is written into it on success.
bool TAVDR32Device::connect(int adapter)
{
    TRACE("Try to install interrupt: ");
    // Adapter indexes start at 0 while port names start at 1: with one port found, adapter 1 is
    // refused and reported as LPT2.
    if (LPT_Count <= adapter) {
        dbgPrint("LPT%d Port for interrupt handling doesn't exist!\n", adapter + 1);
        return false;
    }
    const PortRecord& port = ports[adapter];
    // The adapter needs the interrupt of its own controller; one found on another controller
    // raises irqCount but does not help here.
    if (irqCount == 0 || !port.hasInterrupt) {
        dbgPrint("No free interrupt found!\n");
        return false;
    }
    dbgPrint("LPT%d at address: %#llx  length: %u, IRQ-Level: %u  IRQ-Level: %u\n", adapter + 1,
             static_cast<unsigned long long>(port.start), port.length, port.vector, port.level);
    InterruptObject* interrupt = nullptr;
    if (!ntSuccess(ioConnectInterrupt(&interrupt, LPTInt_HandlerLINK, nullptr, port.vector, port.level, true, true)))
        return false;
    // Stored only after success, so a failed attempt leaves the slot null and a later acquire
    // tries again.
    interrupts_[adapter] = interrupt;
    can->irqVector = static_cast<std::int16_t>(port.vector);
    return true;
}

// The slot must hold a connected interrupt. Clearing the user count as well makes a late
// releaseInterrupt for this adapter return early instead of counting below zero.
void TAVDR32Device::disconnect(int adapter)
{
    TRACE("Deinstall interrupt: %u\n", ports[adapter].vector);
    ioDisconnectInterrupt(interrupts_[adapter]);
    interrupts_[adapter] = nullptr;
    users_[adapter] = 0;
}

bool TAVDR32Device::Init_HWInt(int index)
{
    if (index >= 0) {
        // An adapter that is already connected also yields false, which is why acquireInterrupt
        // looks at the slot before calling here.
        if (!can || index >= kMaxPorts || interrupts_[index]) {
            TRACE("Deinstall interrupt not successful because no interrupt was installed\n");
            return false;
        }
        return connect(index);
    }
    bool any = false;
    for (int adapter = 0; adapter < kMaxPorts; ++adapter)
        if (interrupts_[adapter]) {
            disconnect(adapter);
            any = true;
        }
    if (!any)
        TRACE("Deinstall interrupt not successful because no interrupt was installed\n");
    return any;
}

// Only the first user connects; later ones just add to the count. Two nodes on adapter 0 give one
// connection and a count of 2, the first release leaves 1, and the second reaches 0 and
// disconnects. A failed connect leaves the count untouched, so it must not be paired with a
// release.
bool TAVDR32Device::acquireInterrupt(int adapter)
{
    if (adapter < 0 || adapter >= kMaxPorts)
        return false;
    if (!interrupts_[adapter] && !Init_HWInt(adapter))
        return false;
    ++users_[adapter];
    return true;
}

void TAVDR32Device::releaseInterrupt(int adapter)
{
    // A release without a matching acquire is ignored, which keeps the count from going negative.
    if (adapter < 0 || adapter >= kMaxPorts || users_[adapter] == 0)
        return;
    if (--users_[adapter] == 0 && interrupts_[adapter])
        disconnect(adapter);
}

bool TAVDR32Device::LPTInt_HandlerLINK(InterruptObject*, void*)
{
    // Neither the interrupt object nor a context is passed on, so the core is called the same way
    // whichever adapter raised the interrupt.
    ServiceCANnodes();
    return true;
}

// ---- driver -----------------------------------------------------------------

NTSTATUS dispatchCreate(DeviceObject* device, Irp* irp)
{
    return static_cast<TAVDR32Device*>(device->extension)->Create(*irp);
}

NTSTATUS dispatchClose(DeviceObject* device, Irp* irp)
{
    return static_cast<TAVDR32Device*>(device->extension)->Close(*irp);
}

NTSTATUS dispatchDeviceControl(DeviceObject* device, Irp* irp)
{
    return static_cast<TAVDR32Device*>(device->extension)->DeviceControl(*irp);
}

void unloadLINK(DriverObject*)
{
    theDriver.Unload();
}

void TAVDR32::LoadRegistryParameters(const std::string& parametersKey)
{
    // A missing value reads as 0, the same as the initial value that stays when the whole key is
    // absent.
    breakOnEntry = registryQueryDword(parametersKey, "BreakOnEntry").value_or(0);
}

NTSTATUS TAVDR32::ParallelPortConfigLINK(void* context, const ControllerDescription& controller)
{
    return static_cast<TAVDR32*>(context)->ParallelPortConfig(controller);
}

// Runs once for each controller and appends to the port table, so adapter numbers follow the order
// of enumeration.
NTSTATUS TAVDR32::ParallelPortConfig(const ControllerDescription& controller)
{
    // Ties an interrupt to the latest port listed before it on the same controller. With LPT_Count
    // at 1, a port goes into ports[1] and an interrupt after it fills that same record; an
    // interrupt listed before any port is only counted.
    int portOfController = -1;
    for (const auto& resource : controller.resources) {
        if (resource.type == ResourceDescriptor::Port && LPT_Count < kMaxPorts) {
            PortRecord& record = pTAVDR32Device->ports[LPT_Count];
            record.interfaceType = controller.interfaceType;
            record.busNumber = controller.busNumber;
            record.start = resource.start;
            record.length = resource.length;
            LPT_Port[LPT_Count] = static_cast<std::uint16_t>(resource.start);
            portOfController = LPT_Count++;
        } else if (resource.type == ResourceDescriptor::Interrupt && pTAVDR32Device->irqCount < kMaxPorts) {
            ++pTAVDR32Device->irqCount;
            if (portOfController >= 0) {
                PortRecord& record = pTAVDR32Device->ports[portOfController];
                record.hasInterrupt = true;
                record.level = resource.level;
                record.vector = resource.vector;
            }
        }
    }
    return STATUS_SUCCESS;
}

NTSTATUS TAVDR32::DriverEntry(DriverObject* driver, const char* registryPath)
{
    const std::string parametersKey = std::string(registryPath ? registryPath : "") + "\\Parameters";
    if (registryKeyExists(parametersKey))
        LoadRegistryParameters(parametersKey);

    // The core gets its clock, allocator, interrupt hooks and timer before anything can open the
    // device and create the state.
    installHost(CoreHost{ntTicks, exAllocatePool, exFreePool, acquireLINK, releaseLINK, armTimerLINK});
    keInitializeTimer(&coreTimer);
    keInitializeDpc(&coreTimerDpc, coreTimerDpcLINK, nullptr);
    pTAVDR32Device = new (std::nothrow) TAVDR32Device(driver, 0);
    if (!pTAVDR32Device)
        return STATUS_INSUFFICIENT_RESOURCES;
    if (!ntSuccess(pTAVDR32Device->constructionStatus())) {
        const NTSTATUS status = pTAVDR32Device->constructionStatus();
        // The system does not call the unload routine of a driver whose entry failed, so the
        // device has to be removed here.
        delete pTAVDR32Device;
        pTAVDR32Device = nullptr;
        return status;
    }
    driver->majorFunction[IRP_MJ_CREATE] = dispatchCreate;
    driver->majorFunction[IRP_MJ_CLOSE] = dispatchClose;
    driver->majorFunction[IRP_MJ_DEVICE_CONTROL] = dispatchDeviceControl;
    driver->driverUnload = unloadLINK;

    // The callback appends at LPT_Count, so the table must be empty before the query, and the
    // device must exist because the port records live in it.
    std::memset(LPT_Port, 0, sizeof LPT_Port);
    LPT_Count = 0;
    ioQueryParallelControllers(ParallelPortConfigLINK, this);
    return STATUS_SUCCESS;
}

void TAVDR32::Unload()
{
    TRACE("Unload called\n");
    // The state goes while the device still exists, so that interrupt releases made by the core
    // find their target. Deleting the device comes last.
    destroyState();
    keCancelTimer(&coreTimer);
    if (pTAVDR32Device) {
        pTAVDR32Device->Init_HWInt(-1);
        delete pTAVDR32Device;
        pTAVDR32Device = nullptr;
    }
}

} // namespace
} // namespace korvane::tavdr::nt_front

extern "C" __attribute__((visibility("default"))) korvane::kernel::nt::NTSTATUS
DriverEntry(korvane::kernel::nt::DriverObject* driver, const char* registryPath)
{
    return korvane::tavdr::nt_front::theDriver.DriverEntry(driver, registryPath);
}
