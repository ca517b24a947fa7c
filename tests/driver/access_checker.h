#pragma once
// Sits between the port routing and an adapter and watches the nibble-mode
// traffic: it counts port accesses, and counts every address phase that is
// followed by another address phase before its data phase (a split access,
// which would send the data to the wrong register).

#include "platform/ports/port_io.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace korvane::test {

class AccessChecker : public ports::PortBackend {
public:
    // Replaces the backend at `base` by a checker around it.
    static std::shared_ptr<AccessChecker> install(std::uint16_t base)
    {
        auto checker = std::make_shared<AccessChecker>(ports::backendAt(base));
        ports::attachBackend(base, checker);
        return checker;
    }

    explicit AccessChecker(std::shared_ptr<ports::PortBackend> inner) : inner_(std::move(inner)) {}

    std::uint8_t read(Register reg) override
    {
        noteAccess();
        return inner_->read(reg);
    }

    void write(Register reg, std::uint8_t value) override
    {
        noteAccess();
        if (reg == Control) {
            std::lock_guard lock(mutex_);
            constexpr std::uint8_t kAddressStrobe = 0x18, kWriteStrobe = 0x14, kReadStrobe = 0x12;
            if (value == kAddressStrobe) {
                if (addressLatched_)
                    ++splits_;
                addressLatched_ = true;
            } else if (value == kWriteStrobe || value == kReadStrobe) {
                addressLatched_ = false;
            }
        }
        inner_->write(reg, value);
    }

    void setInterruptHandler(std::function<void()> onEdge) override { inner_->setInterruptHandler(std::move(onEdge)); }
    bool interruptAsserted() const override { return inner_->interruptAsserted(); }

    std::uint64_t accesses() const { return accesses_; }
    std::uint64_t splits() const { return splits_; }
    // Position of this port's first access since the last reset among all
    // accesses to checked ports; 0 while there was none.
    std::uint64_t firstAccess() const { return firstAccess_; }
    void resetCounts()
    {
        accesses_ = 0;
        splits_ = 0;
        firstAccess_ = 0;
    }

private:
    void noteAccess()
    {
        ++accesses_;
        static std::atomic<std::uint64_t> order{0};
        std::uint64_t none = 0;
        firstAccess_.compare_exchange_strong(none, ++order);
    }

    std::shared_ptr<ports::PortBackend> inner_;
    std::mutex mutex_;
    bool addressLatched_ = false;
    std::atomic<std::uint64_t> accesses_{0};
    std::atomic<std::uint64_t> splits_{0};
    std::atomic<std::uint64_t> firstAccess_{0};
};

} // namespace korvane::test
