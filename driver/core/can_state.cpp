// The core's state record, its host and the numbering rules.
#include "driver/core/can_core.h"

#include "platform/kernel/interrupt_lock.h"

#include <algorithm>

namespace korvane::tavdr {

tCANstruct* can = nullptr;

namespace {

CoreHost currentHost{};

} // namespace

void installHost(const CoreHost& newHost)
{
    currentHost = newHost;
}

const CoreHost& host()
{
    return currentHost;
}

std::uint32_t BTICKS()
{
    return currentHost.ticks();
}

tCANstruct* createState()
{
    if (!can)
        can = static_cast<tCANstruct*>(currentHost.allocate(sizeof(tCANstruct)));
    return can;
}

void destroyState()
{
    if (!can)
        return;
    // The inner loop ends only once the node's slot is null, so one CloseCANnode call need not be
    // enough.
    for (std::int16_t node = CAN_NODE_COUNT; node >= 1; --node)
        while (can->node[node - 1])
            CloseCANnode(node);
    tCANstruct* state = can;
    {
        // Interrupt service runs under this lock and returns when the pointer is null, so clearing
        // it here, before the release, keeps that code off freed memory.
        kernel::InterruptsDisabled disabled;
        can = nullptr;
    }
    currentHost.release(state);
}

int clampNode(std::int16_t node)
{
    return std::clamp<int>(node, 1, CAN_NODE_COUNT);
}

// Handles count from 1. Out-of-range ones are not refused: 0 or less gives index 0.
int objectIndex(std::int16_t handle)
{
    return std::clamp<int>(handle - 1, 0, CAN_OBJECT_COUNT - 1);
}

// 0 stays 0; otherwise at least one tick: 100 gives 1000 / 55 = 18, plus 1 = 19.
std::uint32_t timeoutTicks(std::int16_t t)
{
    return t == 0 ? 0 : static_cast<std::uint32_t>(t * 10 / 55 + 1);
}

} // namespace korvane::tavdr
