#pragma once
// A node of the simulated bus that sends a stream of frames by itself: a
// group of Burst frames every Period, each group up to Jitter late, or back to
// back when the period is 0, until Count frames have gone or it is stopped.
// The streams of the hardware description ([TrafficN]) are built with the
// world; a test builds its own.
//
// The node keeps time on the platform clock: in real timing its groups are
// offered on the wire's schedule (the bus then keeps wire pace), on a virtual
// clock when the test moves the clock past their time. A stream never queues
// more than one group: a group that falls due while the one before is still
// waiting for the bus is skipped and counted, as a sender whose transmit
// buffer is still full would lose its new value.

#include "platform/ports/traffic_description.h"
#include "sim/can_bus.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

namespace korvane::sim {

using TrafficStream = ports::TrafficDescription;

// The data bytes of frame `number` (from 0) of a stream, offered `sinceFirst`
// after the stream's first group was due.
using TrafficData = std::function<std::array<std::uint8_t, 8>(std::uint64_t number, Nanoseconds sinceFirst)>;

// The bytes the stream's Data key gives.
std::array<std::uint8_t, 8> trafficBytes(const TrafficStream& stream, std::uint64_t number, Nanoseconds sinceFirst);

class TrafficGenerator : public CanNode {
public:
    // Sends on `bus`, which it joins with its first group, due `stream.delay`
    // from now. A test may pass its own data in place of the stream's Data.
    TrafficGenerator(CanBus& bus, TrafficStream stream, TrafficData data = {});
    ~TrafficGenerator() override;
    TrafficGenerator(const TrafficGenerator&) = delete;
    TrafficGenerator& operator=(const TrafficGenerator&) = delete;

    const TrafficStream& stream() const { return stream_; }
    // Offers no further frame; a frame already on the wire still ends.
    void stop();
    // Frames that went out and were acknowledged.
    std::uint64_t sentCount() const;
    // Groups skipped because the group before had not gone out yet.
    std::uint64_t skippedGroups() const;
    // Stopped, or every frame of Count has gone.
    bool finished() const;
    // When the next group is offered; nothing when no group will come or the
    // stream runs back to back. Lets a test step a virtual clock to it.
    std::optional<Nanoseconds> nextGroupTime() const;
    // Returns once every group due up to the present clock time has been
    // offered (for tests on a virtual clock); false after `limit` of real time.
    bool settle(std::chrono::milliseconds limit = std::chrono::seconds(5));

    double bitRate() const override;
    std::optional<OutgoingFrame> nextTransmission() override;
    void transmitted(int tag, Nanoseconds endTime) override;
    void received(const CanFrame&, Nanoseconds) override {}

private:
    void run();
    // Called locked.
    bool countReached() const { return stream_.count > 0 && offered_ >= stream_.count; }
    void offer(Nanoseconds at);
    void offerGroup(Nanoseconds at);
    void scheduleAfter(Nanoseconds nominal);

    CanBus& bus_;
    const TrafficStream stream_;
    const TrafficData data_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<OutgoingFrame> queue_;
    std::minstd_rand jitterSource_;
    Nanoseconds firstGroup_{0};
    Nanoseconds nominal_{0};                 // the next group's time without jitter
    std::optional<Nanoseconds> nextGroup_;   // with jitter; nothing when none comes
    std::uint64_t offered_ = 0;
    std::uint64_t sent_ = 0;
    std::uint64_t skipped_ = 0;
    Nanoseconds processedUpTo_ = Nanoseconds::min(); // nothing looked at yet
    std::optional<Nanoseconds> sleepingUntil_;
    bool attached_ = false;
    bool stop_ = false;
    bool quit_ = false;
    std::thread timer_;
};

} // namespace korvane::sim
