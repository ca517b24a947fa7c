/*
 * Hands out zeroed heap blocks, counts those still held and lets a budget make allocations fail.
 * Both counters are atomic, so no lock is taken.
 */
#include "platform/kernel/pool.h"

#include <atomic>
#include <cstdlib>

namespace korvane::kernel {
namespace {

std::atomic<int> allowedAllocations{-1};
std::atomic<std::size_t> heldBlocks{0};

bool allocationAllowed()
{
    int allowed = allowedAllocations.load();
    while (allowed >= 0) {
        if (allowed == 0)
            return false;
        // A lost race reloads `allowed`, so a budget of 2 lets exactly two callers through.
        if (allowedAllocations.compare_exchange_weak(allowed, allowed - 1))
            return true;
    }
    return true;
}

} // namespace

void* allocateZeroed(std::size_t bytes)
{
    if (!allocationAllowed())
        return nullptr;
    // A request for zero bytes still gets a block, so null means failure.
    void* block = std::calloc(1, bytes == 0 ? 1 : bytes);
    if (block)
        ++heldBlocks;
    return block;
}

void freeAllocation(void* block)
{
    if (!block)
        return;
    std::free(block);
    --heldBlocks;
}

void failAllocationsAfter(int successes)
{
    allowedAllocations = successes;
}

std::size_t allocationsHeld()
{
    return heldBlocks;
}

} // namespace korvane::kernel
