/*
 * A timer thread queues groups of frames as they fall due on the platform clock, and the bus
 * fetches them through nextTransmission() and confirms them through transmitted(). With a period
 * of 0 the timer offers only the first frame, and each confirmation then offers the next. The
 * timer thread, the bus callbacks and the callers share the queue, counters and schedule under
 * mutex_, and changed_ wakes both the timer and settle().
 */
#include "sim/traffic_generator.h"

#include "platform/user/process_threads.h"
#include "sim/deadline_wait.h"

#include <cmath>

namespace korvane::sim {
namespace {

std::int64_t valueAt(const TrafficStream& s, std::uint64_t number, Nanoseconds sinceFirst)
{
    switch (s.data) {
    case TrafficStream::Data::Counter:
        return s.start + static_cast<std::int64_t>(number);
    case TrafficStream::Data::Time:
        return s.start + sinceFirst.count() / 1'000'000;
    case TrafficStream::Data::Ramp: {
        // The ramp restarts every rampLength, which must not be 0. From 0 to 100 over 1000 ms, 250
        // ms gives 25 and 1000 ms gives 0 again, so a rising ramp stays below `to`.
        const double part = static_cast<double>(sinceFirst.count() % s.rampLength.count())
                          / static_cast<double>(s.rampLength.count());
        return s.from + static_cast<std::int64_t>(std::floor(static_cast<double>(s.to - s.from) * part));
    }
    case TrafficStream::Data::Bytes:
        break;
    }
    return 0;
}

} // namespace

std::array<std::uint8_t, 8> trafficBytes(const TrafficStream& stream, std::uint64_t number, Nanoseconds sinceFirst)
{
    if (stream.data == TrafficStream::Data::Bytes)
        return stream.bytes;
    // Little-endian over the frame's bytes, so a short frame wraps the value.
    const auto value = static_cast<std::uint64_t>(valueAt(stream, number, sinceFirst));
    std::array<std::uint8_t, 8> bytes{};
    // Value 300 is sent as 2C 01 with two bytes and as 2C with one; bytes past the length stay 0.
    for (std::size_t i = 0; i < bytes.size() && i < stream.dlc; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

TrafficGenerator::TrafficGenerator(CanBus& bus, TrafficStream stream, TrafficData data)
    : bus_(bus)
    , stream_(std::move(stream))
    , data_(data ? std::move(data)
                 : TrafficData([this](std::uint64_t n, Nanoseconds t) { return trafficBytes(stream_, n, t); }))
    , jitterSource_(stream_.id * 2654435761u + 1)
{
    firstGroup_ = platform::clockNow() + stream_.delay;
    nominal_ = firstGroup_;
    nextGroup_ = firstGroup_;
    // Started last, since run() uses the schedule set just above.
    timer_ = std::thread([this] { platform::nameThisThread("sim-traffic"); run(); });
}

TrafficGenerator::~TrafficGenerator()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        // stop_ only ends the offering; quit_ is what lets run() return, so that join() can
        // finish.
        quit_ = true;
        queue_.clear();
        // A timer asleep on a virtual clock is let go the way the bus does it.
        if (sleepingUntil_ && platform::isVirtualClock() && *sleepingUntil_ > platform::clockNow())
            platform::advanceVirtualClock(*sleepingUntil_ - platform::clockNow());
    }
    changed_.notify_all();
    timer_.join();
    // Read without the lock: the timer thread, which sets it, has ended, so the node can no longer
    // join the bus after this check.
    if (attached_)
        bus_.detach(this);
}

void TrafficGenerator::stop()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
        nextGroup_.reset();
    }
    changed_.notify_all();
}

std::uint64_t TrafficGenerator::sentCount() const
{
    std::lock_guard lock(mutex_);
    return sent_;
}

std::uint64_t TrafficGenerator::skippedGroups() const
{
    std::lock_guard lock(mutex_);
    return skipped_;
}

bool TrafficGenerator::finished() const
{
    std::lock_guard lock(mutex_);
    // offered_ counts frames when they are queued, so the queue must also be empty before the last
    // one has gone.
    return stop_ || (countReached() && queue_.empty());
}

std::optional<Nanoseconds> TrafficGenerator::nextGroupTime() const
{
    std::lock_guard lock(mutex_);
    return nextGroup_;
}

bool TrafficGenerator::settle(std::chrono::milliseconds limit)
{
    const Nanoseconds target = platform::clockNow();
    std::unique_lock lock(mutex_);
    // The limit runs in real time, so this ends even if a virtual clock stands still. A timer
    // asleep until after the target has nothing left to offer up to it.
    return changed_.wait_for(lock, limit, [&] {
        return stop_ || !nextGroup_ || processedUpTo_ >= target || (sleepingUntil_ && *sleepingUntil_ > target);
    });
}

void TrafficGenerator::offer(Nanoseconds at)
{
    CanFrame frame;
    frame.id = stream_.id;
    frame.extended = stream_.extended;
    frame.dlc = stream_.dlc;
    // The data is dated by the due time, not by when the thread woke, so a late wake-up does not
    // alter it.
    frame.data = data_(offered_, at - firstGroup_);
    // The mask keeps the tag a non-negative int however long the stream runs.
    queue_.push_back({frame, static_cast<int>(offered_ & 0x7FFFFFFF)});
    ++offered_;
}

void TrafficGenerator::offerGroup(Nanoseconds at)
{
    // A skipped group leaves offered_ alone, so it uses up neither counter values nor any of
    // Count.
    if (!queue_.empty()) {
        ++skipped_;
        return;
    }
    const unsigned frames = stream_.period.count() == 0 ? 1 : stream_.burst;
    // Count can cut the last group short: 10 frames in bursts of 4 go as 4, 4 and 2.
    for (unsigned i = 0; i < frames && !countReached(); ++i)
        offer(at);
    // One notice per group, so that its frames start together: the bus dates
    // a frame from the node's latest notice before it looked. The node joins the
    // bus with its first group, as the bus takes a node that joins for one
    // that offers a frame.
    if (attached_) {
        bus_.notify(this);
        return;
    }
    bus_.attach(this);
    attached_ = true;
}

void TrafficGenerator::scheduleAfter(Nanoseconds nominal)
{
    if (stream_.period.count() == 0 || countReached()) {
        nextGroup_.reset(); // back to back: transmitted() offers the next frame
        return;
    }
    nominal_ = nominal + stream_.period;
    Nanoseconds late{0};
    if (stream_.jitter.count() > 0)
        late = Nanoseconds(std::uniform_int_distribution<std::int64_t>(0, stream_.jitter.count())(jitterSource_));
    // Jitter is added to the nominal time and not carried over: with a period of 100 ms and jitter
    // of 30 ms, groups fall at 100 to 130 ms, then 200 to 230 ms after the first.
    nextGroup_ = nominal_ + late;
}

void TrafficGenerator::run()
{
    std::unique_lock lock(mutex_);
    while (!quit_) {
        const Nanoseconds now = platform::clockNow();
        // After a clock jump this handles the missed groups one by one with their own due times,
        // before processedUpTo_ tells settle() that all is done.
        if (!stop_ && nextGroup_ && *nextGroup_ <= now) {
            const Nanoseconds due = *nextGroup_;
            offerGroup(due);
            scheduleAfter(nominal_);
            continue;
        }
        processedUpTo_ = now;
        changed_.notify_all();
        if (stop_ || !nextGroup_) {
            // Only this thread sets a next group, so once there is none it has just quit_ to wait
            // for.
            changed_.wait(lock, [&] { return quit_; });
            continue;
        }
        waitOnPlatformClock(changed_, lock, *nextGroup_, sleepingUntil_, [&] { return stop_ || quit_; });
    }
}

double TrafficGenerator::bitRate() const { return stream_.bitRate; }

std::optional<OutgoingFrame> TrafficGenerator::nextTransmission()
{
    std::lock_guard lock(mutex_);
    if (queue_.empty())
        return std::nullopt;
    // The frame stays queued until transmitted() confirms it, so asking again before then returns
    // the same one.
    return queue_.front();
}

void TrafficGenerator::transmitted(int tag, Nanoseconds endTime)
{
    std::lock_guard lock(mutex_);
    // stop() may have emptied the queue while a frame was on the wire; the tag check keeps a stale
    // notice from removing another frame.
    if (queue_.empty() || queue_.front().tag != tag)
        return;
    queue_.pop_front();
    ++sent_;
    if (stream_.period.count() == 0 && !stop_ && !countReached())
        offer(endTime);
}

} // namespace korvane::sim
