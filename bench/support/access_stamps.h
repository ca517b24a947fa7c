#pragma once
// Stands in the port routing in front of an adapter while installed and
// counts its accesses, and with `Times` stamps each with the platform clock:
// how many accesses a run made, and when. Counting alone keeps the cost to
// the run lower.

#include "platform/ports/port_io.h"
#include "platform/user/clock.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace korvane::bench {

using platform::Nanoseconds;

class AccessStamps : public ports::PortBackend {
public:
    enum Keep { Times, CountOnly };

    AccessStamps(std::uint16_t base, Keep keep)
        : base_(base)
        , keep_(keep)
        , inner_(ports::backendAt(base))
    {
    }
    ~AccessStamps() override = default;

    // Routes the port through this object until uninstall().
    static std::shared_ptr<AccessStamps> install(std::uint16_t base, Keep keep = Times)
    {
        auto stamps = std::make_shared<AccessStamps>(base, keep);
        ports::attachBackend(base, stamps);
        return stamps;
    }
    void uninstall() { ports::attachBackend(base_, inner_); }

    std::uint8_t read(Register reg) override
    {
        stamp();
        return inner_->read(reg);
    }
    void write(Register reg, std::uint8_t value) override
    {
        stamp();
        inner_->write(reg, value);
    }
    void setInterruptHandler(std::function<void()> onEdge) override { inner_->setInterruptHandler(std::move(onEdge)); }
    bool interruptAsserted() const override { return inner_->interruptAsserted(); }

    std::vector<Nanoseconds> stamps() const
    {
        std::lock_guard lock(mutex_);
        return stamps_;
    }
    std::size_t count() const { return count_.load(); }
    void clear()
    {
        std::lock_guard lock(mutex_);
        stamps_.clear();
        count_ = 0;
    }

private:
    void stamp()
    {
        ++count_;
        if (keep_ == CountOnly)
            return;
        const Nanoseconds now = platform::clockNow();
        std::lock_guard lock(mutex_);
        stamps_.push_back(now);
    }

    const std::uint16_t base_;
    const Keep keep_;
    const std::shared_ptr<ports::PortBackend> inner_;
    mutable std::mutex mutex_;
    std::vector<Nanoseconds> stamps_;
    std::atomic<std::size_t> count_{0};
};

} // namespace korvane::bench
