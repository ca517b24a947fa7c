#pragma once
// The interrupt lock: what "interrupts disabled" means here.
//
// The adapter's interrupt routine runs on the kernel's dispatcher thread while
// holding this lock, so a request path that holds it excludes the routine on
// every processor, not only its own. Like disabling interrupts it nests: the
// thread that holds it may take it again. Like a real interrupt, the routine
// goes first: while it waits for the lock no request path can take it.

namespace korvane::kernel {

void disableInterrupts();
void enableInterrupts();

class InterruptsDisabled {
public:
    InterruptsDisabled() { disableInterrupts(); }
    ~InterruptsDisabled() { enableInterrupts(); }
    InterruptsDisabled(const InterruptsDisabled&) = delete;
    InterruptsDisabled& operator=(const InterruptsDisabled&) = delete;
};

// Held by the dispatcher around an interrupt routine: the same lock, taken
// ahead of every request path waiting for it.
class InterruptContext {
public:
    InterruptContext();
    ~InterruptContext();
    InterruptContext(const InterruptContext&) = delete;
    InterruptContext& operator=(const InterruptContext&) = delete;
};

} // namespace korvane::kernel
