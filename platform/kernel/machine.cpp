#include "platform/kernel/machine.h"

#include <mutex>
#include <optional>

namespace korvane::kernel {
namespace {

struct MachineState {
    std::mutex mutex;
    std::optional<std::vector<ParallelPort>> ports;
};

MachineState& machine()
{
    static MachineState state;
    return state;
}

// Without a description: LPT1 at 0x378 on IRQ 7, as on most PCs.
std::vector<ParallelPort> defaultPorts()
{
    return {ParallelPort{0, 0x378, 7}};
}

} // namespace

std::vector<ParallelPort> parallelPorts()
{
    auto& m = machine();
    std::lock_guard lock(m.mutex);
    if (!m.ports)
        m.ports = defaultPorts();
    return *m.ports;
}

void setParallelPorts(std::vector<ParallelPort> ports)
{
    auto& m = machine();
    std::lock_guard lock(m.mutex);
    m.ports = std::move(ports);
}

} // namespace korvane::kernel
