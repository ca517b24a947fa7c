/*
 * Answers which parallel ports exist: a list set by hand wins, otherwise the list is built from
 * the hardware description on each call. Callers get a copy, so a later change of the override
 * does not reach them.
 */
#include "platform/kernel/machine.h"

#include "platform/ports/hardware_description.h"

#include <mutex>
#include <optional>

namespace korvane::kernel {
namespace {

struct MachineState {
    std::mutex mutex;
    std::optional<std::vector<ParallelPort>> override;
};

MachineState& machine()
{
    static MachineState state;
    return state;
}

} // namespace

std::vector<ParallelPort> parallelPorts()
{
    {
        auto& m = machine();
        std::lock_guard lock(m.mutex);
        // An empty list set by hand still counts as set and means a machine without ports.
        if (m.override)
            return *m.override;
    }
    std::vector<ParallelPort> ports;
    for (const auto& port : korvane::ports::hardwareDescription().ports)
        ports.push_back(ParallelPort{static_cast<unsigned>(port.index), port.base,
                                     static_cast<unsigned>(port.irq > 0 ? port.irq : 0)});
    return ports;
}

void setParallelPorts(std::vector<ParallelPort> ports)
{
    auto& m = machine();
    std::lock_guard lock(m.mutex);
    m.override = std::move(ports);
}

void useDescribedParallelPorts()
{
    auto& m = machine();
    std::lock_guard lock(m.mutex);
    m.override.reset();
}

} // namespace korvane::kernel
