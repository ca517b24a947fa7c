#include "platform/kernel/interrupt_lock.h"

#include <mutex>

namespace korvane::kernel {
namespace {

std::recursive_mutex& interruptLock()
{
    static std::recursive_mutex lock;
    return lock;
}

} // namespace

void disableInterrupts()
{
    interruptLock().lock();
}

void enableInterrupts()
{
    interruptLock().unlock();
}

} // namespace korvane::kernel
