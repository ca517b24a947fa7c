#include "platform/kernel/interrupt_lock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace korvane::kernel {
namespace {

// Like the spin lock it stands for, a waiter first spins: the lock is held
// for a few dozen register accesses at a time (an interrupt routine of some
// hundred port accesses at 1 us each at most), shorter than a sleeping thread
// takes to wake on a busy host. Only a waiter that has spun this long sleeps.
constexpr auto kSpinLimit = std::chrono::microseconds(300);
constexpr int kSpinsBetweenClockReads = 64;

void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

class InterruptLock {
public:
    void lock(bool interrupt)
    {
        if (depth_ > 0) {
            ++depth_;
            return;
        }
        if (interrupt)
            interruptsWaiting_.fetch_add(1);
        if (!spinToTake(interrupt, kSpinLimit)) {
            std::unique_lock guard(mutex_);
            sleepers_.fetch_add(1);
            free_.wait(guard, [&] { return tryTake(interrupt); });
            sleepers_.fetch_sub(1);
        }
        // Holding the lock, this routine frees no sleeper by leaving the
        // count: its unlock wakes them.
        if (interrupt)
            interruptsWaiting_.fetch_sub(1);
        depth_ = 1;
    }

    bool tryLockForInterrupt(std::chrono::microseconds spin)
    {
        if (depth_ > 0)
            return false;
        interruptsWaiting_.fetch_add(1);
        if (spinToTake(true, spin)) {
            interruptsWaiting_.fetch_sub(1);
            depth_ = 1;
            return true;
        }
        if (const auto hook = giveUpHook_.load())
            hook();
        // The lock may have come free after this routine's last look: a
        // request path that then went to sleep only for it is waiting for
        // this notice, and no unlock may ever come.
        if (interruptsWaiting_.fetch_sub(1) == 1)
            wakeSleepers();
        return false;
    }

    void unlock()
    {
        if (--depth_ > 0)
            return;
        held_.store(false);
        wakeSleepers();
    }

    void setGiveUpHook(void (*hook)()) { giveUpHook_.store(hook); }

    int sleepers()
    {
        std::lock_guard guard(mutex_);
        return sleepers_.load();
    }

private:
    // After a change that can let a sleeper in. A sleeper counted itself
    // before it last looked at the lock (every access sequentially
    // consistent), so either it saw the change or it is waiting for this notice.
    void wakeSleepers()
    {
        if (sleepers_.load() > 0) {
            { std::lock_guard guard(mutex_); }
            free_.notify_all();
        }
    }

    bool tryTake(bool interrupt)
    {
        if (!interrupt && interruptsWaiting_.load() > 0)
            return false;
        bool expected = false;
        return !held_.load() && held_.compare_exchange_strong(expected, true);
    }

    bool spinToTake(bool interrupt, std::chrono::microseconds limit)
    {
        const auto giveUp = std::chrono::steady_clock::now() + limit;
        for (int spin = 1;; ++spin) {
            if (tryTake(interrupt))
                return true;
            relax();
            if (spin % kSpinsBetweenClockReads == 0 && std::chrono::steady_clock::now() > giveUp)
                return false;
        }
    }

    std::atomic<bool> held_{false};
    std::atomic<int> interruptsWaiting_{0};
    std::atomic<int> sleepers_{0};
    std::mutex mutex_;
    std::condition_variable free_;
    std::atomic<void (*)()> giveUpHook_{nullptr};
    // The holder's nesting depth; the lock is one per process, so per thread.
    static thread_local int depth_;
};

thread_local int InterruptLock::depth_ = 0;

InterruptLock& interruptLock()
{
    static InterruptLock lock;
    return lock;
}

} // namespace

void disableInterrupts()
{
    interruptLock().lock(false);
}

void enableInterrupts()
{
    interruptLock().unlock();
}

void setInterruptTryGiveUpHookForTesting(void (*hook)())
{
    interruptLock().setGiveUpHook(hook);
}

int interruptLockSleepersForTesting()
{
    return interruptLock().sleepers();
}

InterruptContext::InterruptContext()
{
    interruptLock().lock(true);
}

InterruptContext::InterruptContext(std::try_to_lock_t, std::chrono::microseconds spin)
    : owned_(interruptLock().tryLockForInterrupt(spin))
{
}

InterruptContext::~InterruptContext()
{
    if (owned_)
        interruptLock().unlock();
}

} // namespace korvane::kernel
