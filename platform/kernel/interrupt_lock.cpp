#include "platform/kernel/interrupt_lock.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace korvane::kernel {
namespace {

class InterruptLock {
public:
    void lock(bool interrupt)
    {
        const auto me = std::this_thread::get_id();
        std::unique_lock guard(mutex_);
        if (depth_ > 0 && owner_ == me) {
            ++depth_;
            return;
        }
        if (interrupt)
            ++interruptsWaiting_;
        free_.wait(guard, [&] { return depth_ == 0 && (interrupt || interruptsWaiting_ == 0); });
        if (interrupt)
            --interruptsWaiting_;
        owner_ = me;
        depth_ = 1;
    }

    void unlock()
    {
        std::unique_lock guard(mutex_);
        if (--depth_ > 0)
            return;
        owner_ = {};
        guard.unlock();
        free_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable free_;
    std::thread::id owner_;
    int depth_ = 0;
    int interruptsWaiting_ = 0;
};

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

InterruptContext::InterruptContext()
{
    interruptLock().lock(true);
}

InterruptContext::~InterruptContext()
{
    interruptLock().unlock();
}

} // namespace korvane::kernel
