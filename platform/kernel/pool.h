#pragma once
// Non-pageable memory for drivers: the NT pool and the 9x system heap both
// come from here. Every block is zeroed. Tests can make allocations fail and
// count the blocks still held.

#include <cstddef>

namespace korvane::kernel {

void* allocateZeroed(std::size_t bytes);
void freeAllocation(void* block);

// After `successes` more successful allocations every further one fails;
// a negative count lets all succeed again.
void failAllocationsAfter(int successes);
std::size_t allocationsHeld();

} // namespace korvane::kernel
