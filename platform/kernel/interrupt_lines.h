#pragma once
// Interrupt lines: from a port backend's interrupt edge to a driver's routine.
//
// Every parallel port of the machine raises the interrupt line its IRQ names;
// ports on the same IRQ share it. A routine connected to a line runs on that
// line's dispatcher thread with the interrupt lock held, once per assertion
// edge and again for as long as the line stays asserted after it returns (an
// edge-triggered line that a routine left asserted would otherwise never fire
// again). A masked line keeps its edges pending until it is unmasked.

#include <chrono>
#include <cstdint>
#include <functional>

namespace korvane::kernel {

using InterruptConnection = std::uint64_t;

// Returns a non-zero connection. A line without ports is valid; it never fires.
InterruptConnection connectInterruptLine(unsigned irq, std::function<void()> routine);
// After it returns the routine is not running and never runs again.
void disconnectInterruptLine(InterruptConnection connection);
void maskInterruptLine(unsigned irq, bool masked);
bool interruptLineConnected(unsigned irq);
// Returns once no connected line has an unmasked edge pending or a routine
// running and no kernel timer is due or running (for tests that step a virtual
// clock); false after `limit` of real time.
bool waitInterruptLinesIdle(std::chrono::milliseconds limit = std::chrono::seconds(5));

} // namespace korvane::kernel
