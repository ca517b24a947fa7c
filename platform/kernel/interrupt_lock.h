#pragma once
// The interrupt lock: what "interrupts disabled" means here.
//
// The adapter's interrupt routine runs while holding this lock (on the thread
// that raised the line, or on the kernel's dispatcher thread), so a request
// path that holds it excludes the routine on every processor, not only its own. Like disabling interrupts it nests: the
// thread that holds it may take it again. Like a real interrupt, the routine
// goes first: while it waits for the lock no request path can take it.

#include <chrono>
#include <mutex>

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

// Held around an interrupt routine: the same lock, taken ahead of every
// request path waiting for it. The try form takes it only when this thread
// does not hold it already and it comes free within `spin` (a request path
// holds it for a few register accesses; waking another thread takes longer).
class InterruptContext {
public:
    InterruptContext();
    InterruptContext(std::try_to_lock_t, std::chrono::microseconds spin);
    ~InterruptContext();
    bool owns_lock() const { return owned_; }
    InterruptContext(const InterruptContext&) = delete;
    InterruptContext& operator=(const InterruptContext&) = delete;

private:
    bool owned_ = true;
};

// Tests reach the lock's races on purpose. The hook runs in a try that has
// given up, while it still counts as a routine waiting for the lock; null
// removes it. Process-wide.
void setInterruptTryGiveUpHookForTesting(void (*hook)());
// Threads asleep waiting for the lock; a thread counts once it is in its wait.
int interruptLockSleepersForTesting();

} // namespace korvane::kernel
