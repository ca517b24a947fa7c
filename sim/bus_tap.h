#pragma once
// A test's own node on the bus: it sends whatever frames it is given
// (any DLC, any identifier) and keeps every frame it receives.

#include "sim/can_bus.h"

#include <deque>
#include <mutex>
#include <vector>

namespace korvane::sim {

struct TappedFrame {
    CanFrame frame;
    Nanoseconds time{0};
};

class BusTap : public CanNode {
public:
    // Attaches itself at `bitRate` (bit/s); 0 keeps it off the bus.
    BusTap(CanBus& bus, double bitRate);
    ~BusTap() override;
    BusTap(const BusTap&) = delete;
    BusTap& operator=(const BusTap&) = delete;

    void send(const CanFrame& frame);
    void setBitRate(double bitRate);

    std::vector<TappedFrame> received() const;
    void clearReceived();
    std::size_t pendingCount() const;
    std::size_t transmittedCount() const;
    ErrorState errorState() const { return bus_.errorState(this); }

    double bitRate() const override;
    std::optional<OutgoingFrame> nextTransmission() override;
    void transmitted(int tag, Nanoseconds endTime) override;
    void received(const CanFrame& frame, Nanoseconds endTime) override;

protected:
    // For a node built on the tap: it calls attach() at the end of its own
    // constructor and detach() first in its destructor, so that the bus
    // thread never calls it while it is half built or half destroyed.
    struct Unattached {};
    BusTap(CanBus& bus, double bitRate, Unattached);
    void attach() { bus_.attach(this); }
    void detach() { bus_.detach(this); }

private:
    CanBus& bus_;
    mutable std::mutex mutex_;
    double bitRate_;
    std::deque<CanFrame> queue_;
    std::vector<TappedFrame> received_;
    std::size_t transmitted_ = 0;
};

} // namespace korvane::sim
