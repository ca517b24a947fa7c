// Interrupt objects, hardware query, performance counter, pool and debug
// print for NT driver modules.
#include "platform/kernel/nt_kernel.h"

#include "platform/kernel/debug_output.h"
#include "platform/kernel/interrupt_lines.h"
#include "platform/kernel/kernel_timers.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/pool.h"
#include "platform/user/clock.h"

#include <cstdio>

namespace korvane::kernel::nt {

struct InterruptObject {
    InterruptConnection connection = 0;
    ServiceRoutine routine = nullptr;
    void* context = nullptr;
};

NTSTATUS ioConnectInterrupt(InterruptObject** interrupt, ServiceRoutine routine, void* context,
                            std::uint32_t vector, std::uint32_t level, bool /*latched*/, bool /*shareable*/)
{
    // Levels 0 to 15 pass, and the vector must be the one the hardware query reports for that
    // level: level 7 goes with 0x37.
    if (!interrupt || !routine || level > 15 || vector != level + kPrimaryVectorBase)
        return STATUS_INVALID_PARAMETER;
    // Routine and context are filled in before the line is connected, because the line may fire at
    // once on its dispatcher thread.
    auto* object = new InterruptObject{0, routine, context};
    object->connection = connectInterruptLine(level, [object] { object->routine(object, object->context); });
    *interrupt = object;
    return STATUS_SUCCESS;
}

void ioDisconnectInterrupt(InterruptObject* interrupt)
{
    if (!interrupt)
        return;
    // Disconnecting comes first: it waits out a running routine, whose closure still uses the
    // object.
    disconnectInterruptLine(interrupt->connection);
    delete interrupt;
}

NTSTATUS ioQueryParallelControllers(ConfigurationCallback callback, void* context)
{
    // This status stands when there are no ports. Otherwise the last callback's status is
    // returned, and a failing one ends the walk.
    NTSTATUS status = STATUS_OBJECT_NAME_NOT_FOUND;
    for (const auto& port : parallelPorts()) {
        ControllerDescription controller;
        // Three registers from the base: data, status and control.
        controller.resources.push_back({ResourceDescriptor::Port, port.base, 3, 0, 0});
        if (port.irq != 0)
            controller.resources.push_back(
                {ResourceDescriptor::Interrupt, 0, 0, port.irq, port.irq + kPrimaryVectorBase});
        status = callback(context, controller);
        if (!ntSuccess(status))
            return status;
    }
    return status;
}

std::int64_t keQueryPerformanceCounter(std::int64_t* frequency)
{
    // The ACPI power-management timer's rate, as NT on a PC reports it.
    constexpr std::int64_t kFrequency = 3579545;
    if (frequency)
        *frequency = kFrequency;
    // The product needs 128 bits: 64 would overflow after about 43 minutes of clock time. One
    // second, 1000000000 ns, gives 3579545 ticks.
    const auto ns = static_cast<__int128>(platform::clockNow().count());
    return static_cast<std::int64_t>(ns * kFrequency / 1000000000);
}

void keInitializeDpc(KDPC* dpc, DeferredRoutine routine, void* context)
{
    dpc->routine = routine;
    dpc->context = context;
}

void keInitializeTimer(KTIMER* timer)
{
    // Initialising a timer that is still set gives it a new key, and keCancelTimer then no longer
    // reaches the old one.
    timer->key = newTimerKey();
}

bool keSetTimer(KTIMER* timer, std::int64_t dueTime, KDPC* dpc)
{
    // Units of 100 ns: -10000 becomes 1000000 ns, one millisecond from now.
    const auto after = platform::Nanoseconds(dueTime < 0 ? -dueTime * 100 : 0);
    // Only the pointer is captured, so the DPC must outlive the armed timer.
    return armTimer(timer->key, platform::clockNow() + after, [dpc] { dpc->routine(dpc, dpc->context); });
}

bool keCancelTimer(KTIMER* timer)
{
    return disarmTimer(timer->key);
}

void* exAllocatePool(std::size_t bytes)
{
    return allocateZeroed(bytes);
}

void exFreePool(void* block)
{
    freeAllocation(block);
}

void dbgPrint(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 511 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    debugPrint(text);
}

} // namespace korvane::kernel::nt
