/*
 * Queues frames for the bus and records those it delivers with their end times. The bus pulls the
 * next frame through nextTransmission() and confirms it through transmitted(); one lock guards the
 * queue, the record, the counter and the bit rate between both sides.
 */
#include "sim/bus_tap.h"

namespace korvane::sim {

BusTap::BusTap(CanBus& bus, double bitRate)
    : BusTap(bus, bitRate, Unattached{})
{
    attach();
}

BusTap::BusTap(CanBus& bus, double bitRate, Unattached)
    : bus_(bus)
    , bitRate_(bitRate)
{
}

BusTap::~BusTap()
{
    bus_.detach(this);
}

void BusTap::send(const CanFrame& frame)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(frame);
    }
    // Called after the lock is released, because nextTransmission() takes the same lock and the
    // bus may ask for the frame at once.
    bus_.notify(this);
}

void BusTap::setBitRate(double bitRate)
{
    {
        std::lock_guard lock(mutex_);
        bitRate_ = bitRate;
    }
    bus_.notify(this);
}

std::vector<TappedFrame> BusTap::received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

void BusTap::clearReceived()
{
    std::lock_guard lock(mutex_);
    received_.clear();
}

std::size_t BusTap::pendingCount() const
{
    std::lock_guard lock(mutex_);
    return queue_.size();
}

std::size_t BusTap::transmittedCount() const
{
    std::lock_guard lock(mutex_);
    return transmitted_;
}

double BusTap::bitRate() const
{
    std::lock_guard lock(mutex_);
    return bitRate_;
}

std::optional<OutgoingFrame> BusTap::nextTransmission()
{
    std::lock_guard lock(mutex_);
    if (queue_.empty())
        return std::nullopt;
    // The frame is only copied here and leaves the queue in transmitted(), so one not yet sent is
    // offered again and still counts as pending.
    return OutgoingFrame{queue_.front(), 0};
}

void BusTap::transmitted(int, Nanoseconds)
{
    std::lock_guard lock(mutex_);
    if (!queue_.empty())
        queue_.pop_front();
    ++transmitted_;
}

void BusTap::received(const CanFrame& frame, Nanoseconds endTime)
{
    std::lock_guard lock(mutex_);
    received_.push_back({frame, endTime});
}

} // namespace korvane::sim
