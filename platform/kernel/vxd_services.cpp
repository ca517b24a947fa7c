// System time, heap, BIOS data area and VPICD for 9x virtual device modules.
#include "platform/kernel/vxd_kernel.h"

#include "platform/kernel/debug_output.h"
#include "platform/kernel/interrupt_lines.h"
#include "platform/kernel/kernel_timers.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/pool.h"
#include "platform/user/clock.h"

#include <chrono>
#include <map>
#include <mutex>

namespace korvane::kernel::vxd {

// Holds a copy of the caller's descriptor, so that may go out of scope after the call; what
// referenceData points to must outlive the connection.
struct VirtualIrq {
    IrqDescriptor descriptor;
    InterruptConnection connection = 0;
};

namespace {

struct Vpicd {
    std::mutex mutex;
    std::map<unsigned, VirtualIrq*> byIrq;
};

Vpicd& vpicd()
{
    static Vpicd v;
    return v;
}

constexpr std::uint32_t kBiosLptTable = 0x408;

} // namespace

std::uint32_t getSystemTime()
{
    // The cast keeps the low 32 bits, so the value wraps to 0 every 4294967296 ms, about 49.7
    // days. Unsigned subtraction of two readings still gives the right interval across one wrap.
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(platform::clockNow()).count());
}

void* heapAllocate(std::size_t bytes)
{
    return allocateZeroed(bytes);
}

void heapFree(void* block)
{
    freeAllocation(block);
}

std::uint16_t readBiosDataWord(std::uint32_t linearAddress)
{
    // The table is four words, at 0x408, 0x40A, 0x40C and 0x40E. An odd or outside address reads
    // as 0, the same as a port that is not there.
    if (linearAddress < kBiosLptTable || linearAddress > kBiosLptTable + 6 || (linearAddress & 1))
        return 0;
    // For example 0x40C gives (0x40C - 0x408) / 2 = 2, the index of LPT3.
    const unsigned lpt = (linearAddress - kBiosLptTable) / 2;
    for (const auto& port : parallelPorts())
        if (port.lptIndex == lpt)
            return port.base;
    return 0;
}

IrqHandle vpicdVirtualizeIrq(const IrqDescriptor& descriptor)
{
    auto& v = vpicd();
    // Held from the check to the insertion, so two callers cannot both claim one IRQ.
    std::lock_guard lock(v.mutex);
    if (descriptor.irqNumber == 0 || descriptor.irqNumber > 15 || !descriptor.hardwareInterrupt
        || v.byIrq.count(descriptor.irqNumber))
        return nullptr;
    // On the heap because the connected handler and the caller both keep this address until
    // vpicdForceDefaultBehavior deletes it.
    auto* irq = new VirtualIrq{descriptor, 0};
    // Like the PIC after virtualisation the line starts masked.
    irq->connection = connectInterruptLine(descriptor.irqNumber, [irq] {
        irq->descriptor.hardwareInterrupt(irq, irq->descriptor.referenceData);
    });
    maskInterruptLine(descriptor.irqNumber, true);
    v.byIrq[descriptor.irqNumber] = irq;
    return irq;
}

void vpicdPhysicallyMask(IrqHandle irq)
{
    if (irq)
        maskInterruptLine(irq->descriptor.irqNumber, true);
}

void vpicdPhysicallyUnmask(IrqHandle irq)
{
    if (irq)
        maskInterruptLine(irq->descriptor.irqNumber, false);
}

void vpicdPhysicalEoi(IrqHandle /*irq*/)
{
    // Edges are latched per line by the dispatcher; nothing to acknowledge.
}

void vpicdForceDefaultBehavior(IrqHandle irq)
{
    if (!irq)
        return;
    {
        auto& v = vpicd();
        std::lock_guard lock(v.mutex);
        v.byIrq.erase(irq->descriptor.irqNumber);
    }
    // Must come before the delete, since the connected handler dereferences irq.
    disconnectInterruptLine(irq->connection);
    delete irq;
}

bool vpicdIrqVirtualized(unsigned irqNumber)
{
    auto& v = vpicd();
    std::lock_guard lock(v.mutex);
    return v.byIrq.count(irqNumber) != 0;
}

TimeOutHandle setGlobalTimeOut(std::uint32_t milliseconds, TimeOutCallback callback, void* referenceData)
{
    // The timer key doubles as the handle, which is how cancelTimeOut finds the timer again. The
    // callback is called unchecked and must not be null.
    const TimerKey key = newTimerKey();
    armTimer(key, platform::clockNow() + std::chrono::milliseconds(milliseconds),
             [callback, referenceData] { callback(referenceData); });
    return key;
}

void cancelTimeOut(TimeOutHandle handle)
{
    // A caller may pass 0 for a time-out it never set.
    if (handle != 0)
        disarmTimer(handle);
}

void outDebugString(std::string_view text)
{
    debugPrint(text);
}

} // namespace korvane::kernel::vxd
