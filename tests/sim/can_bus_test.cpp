#include "sim/bus_tap.h"
#include "sim/can_bus.h"
#include "sim/i82527.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace korvane::sim {
namespace {

CanFrame frame(std::uint32_t id, std::uint8_t dlc, bool extended = false, bool remote = false)
{
    CanFrame f;
    f.id = id;
    f.dlc = dlc;
    f.extended = extended;
    f.remote = remote;
    for (std::size_t i = 0; i < f.data.size(); ++i)
        f.data[i] = static_cast<std::uint8_t>(0x11 * (i + 1));
    return f;
}

TEST(CanFrameTest, BitCountIncludesStuffBitsAndInterframeSpace)
{
    // Identifier 0, no data: 34 dominant bits from start of frame to CRC,
    // a stuff bit after every fifth, then 13 bits of trailer and space.
    EXPECT_EQ(frameBitCount(frame(0, 0)), 34u + 6u + 13u);
    struct Case {
        CanFrame f;
        unsigned unstuffed; // start of frame up to the end of the CRC
    };
    const Case cases[] = {
        {frame(0x123, 8), 34 + 64},
        {frame(0x7FF, 2), 34 + 16},
        {frame(0x1ABCDEF, 8, true), 54 + 64},
        {frame(0x100, 15), 34 + 64},        // DLC above 8 still carries 8 bytes
        {frame(0x100, 8, false, true), 34}, // remote: no data field
    };
    for (const auto& c : cases) {
        const unsigned bits = frameBitCount(c.f);
        EXPECT_GE(bits, c.unstuffed + 13) << c.f.id;
        EXPECT_LE(bits, c.unstuffed + (c.unstuffed - 1) / 4 + 13) << c.f.id;
    }
}

TEST(CanFrameTest, ArbitrationOrder)
{
    struct Case {
        CanFrame winner, loser;
    };
    const Case cases[] = {
        {frame(0x100, 0), frame(0x101, 0)},
        {frame(0x100, 0), frame(0x100, 0, false, true)},                // data beats remote
        {frame(0x100, 0, false, true), frame(0x100 << 18, 0, true)},    // standard beats extended
        {frame(0x100 << 18, 0, true), frame((0x100 << 18) + 1, 0, true)},
        {frame(5, 0, true), frame(5, 0, true, true)},
        {frame(0x0FF << 18, 0, true), frame(0x100, 0)},                  // base identifier first
    };
    for (const auto& c : cases)
        EXPECT_LT(arbitrationKey(c.winner), arbitrationKey(c.loser)) << c.winner.id << " vs " << c.loser.id;
}

class BusTest : public ::testing::Test {
protected:
    BusTest() { bus.setRecording(true); }
    CanBus bus{BusTiming::Fast};
};

TEST_F(BusTest, LowestIdentifierWinsAndEveryOtherNodeReceives)
{
    BusTap a(bus, 500000), b(bus, 500000), c(bus, 500000);
    // The taps' attaching woke the bus: an attempt still running would take
    // the first frame offered before the others are there to arbitrate.
    bus.hold(true);
    ASSERT_TRUE(bus.waitIdle());
    a.send(frame(0x300, 1));
    a.send(frame(0x301, 1));
    b.send(frame(0x200, 2, true));
    b.send(frame(0x100, 3));
    bus.hold(false);
    ASSERT_TRUE(bus.waitIdle());

    const auto records = bus.records();
    ASSERT_EQ(records.size(), 4u);
    // Each node offers its queue head; the lower identifier goes first.
    EXPECT_EQ(records[0].frame.id, 0x200u);
    EXPECT_EQ(records[1].frame.id, 0x100u);
    EXPECT_EQ(records[2].frame.id, 0x300u);
    EXPECT_EQ(records[3].frame.id, 0x301u);
    for (const auto& r : records)
        EXPECT_TRUE(r.acknowledged);
    EXPECT_EQ(c.received().size(), 4u);
    EXPECT_EQ(a.received().size(), 2u); // no self-reception
    EXPECT_EQ(b.received().size(), 2u);
    EXPECT_EQ(b.received()[0].frame, frame(0x300, 1));
}

TEST_F(BusTest, UnacknowledgedFrameIsRetransmittedUntilErrorPassiveAndThenWaits)
{
    // Held until the frame is queued: a send's notice that came after the bus
    // had already taken the frame would count as a change of the bus and end
    // the passive sender's pause once more.
    bus.hold(true);
    ASSERT_TRUE(bus.waitIdle());
    BusTap sender(bus, 125000);
    sender.send(frame(0x123, 8));
    bus.hold(false);
    ASSERT_TRUE(bus.waitIdle());

    auto records = bus.records();
    ASSERT_EQ(records.size(), 17u); // 16 attempts while error active, one while passive
    for (const auto& r : records) {
        EXPECT_FALSE(r.acknowledged);
        EXPECT_EQ(r.error, BusError::Ack);
    }
    EXPECT_EQ(sender.errorState().transmitErrors, 128u);
    EXPECT_TRUE(sender.errorState().passive());
    EXPECT_FALSE(sender.errorState().busOff);
    EXPECT_EQ(sender.pendingCount(), 1u);

    // A node joins at the rate: the pending frame goes out.
    BusTap receiver(bus, 125000);
    ASSERT_TRUE(bus.waitIdle());
    ASSERT_EQ(receiver.received().size(), 1u);
    EXPECT_EQ(sender.pendingCount(), 0u);
    EXPECT_EQ(sender.errorState().transmitErrors, 127u);
    EXPECT_TRUE(bus.records().back().acknowledged);
}

TEST_F(BusTest, MismatchedRateGivesErrorsAndNoReception)
{
    BusTap sender(bus, 500000), other(bus, 250000);
    sender.send(frame(0x181, 4));
    ASSERT_TRUE(bus.waitIdle());

    EXPECT_TRUE(other.received().empty());
    EXPECT_EQ(sender.pendingCount(), 1u);
    const auto records = bus.records();
    ASSERT_FALSE(records.empty());
    // The other node's error flags destroy the frame until it is error passive.
    EXPECT_EQ(records.front().error, BusError::Bit1);
    EXPECT_EQ(records.back().error, BusError::Ack);
    EXPECT_TRUE(other.errorState().passive());
    EXPECT_TRUE(sender.errorState().passive());
    EXPECT_FALSE(sender.errorState().busOff);

    // Once the rates agree the frame arrives and the receiver recovers.
    other.setBitRate(500000);
    ASSERT_TRUE(bus.waitIdle());
    ASSERT_EQ(other.received().size(), 1u);
    EXPECT_LT(other.errorState().receiveErrors, 128u);
}

struct VirtualClock {
    explicit VirtualClock(bool autoAdvance) { platform::useVirtualClock(platform::Nanoseconds(0), autoAdvance); }
    ~VirtualClock() { platform::useRealClock(); }
};

TEST_F(BusTest, RealTimingOccupiesTheBusForTheBitTime)
{
    VirtualClock clock(true);
    bus.setTiming(BusTiming::Real);
    BusTap a(bus, 250000), b(bus, 250000);
    const CanFrame f = frame(0x7E5, 8);
    a.send(f);
    a.send(f);
    ASSERT_TRUE(bus.waitIdle());

    const auto records = bus.records();
    ASSERT_EQ(records.size(), 2u);
    const auto bitTime = platform::Nanoseconds(4000);
    EXPECT_EQ(records[0].end - records[0].start, bitTime * frameBitCount(f));
    EXPECT_EQ(records[1].start, records[0].end);
}

TEST_F(BusTest, RealTimingUnderAVirtualClockIsSteppedByTheTest)
{
    VirtualClock clock(false);
    bus.setTiming(BusTiming::Real);
    BusTap a(bus, 1000000), b(bus, 1000000);
    const CanFrame f = frame(0x80, 0);
    const auto frameTime = platform::Nanoseconds(1000) * frameBitCount(f);
    a.send(f);
    // Nothing arrives before the clock reaches the end of the frame.
    EXPECT_FALSE(bus.waitIdle(std::chrono::milliseconds(20)));
    EXPECT_TRUE(b.received().empty());
    platform::advanceVirtualClock(frameTime);
    ASSERT_TRUE(bus.waitIdle());
    ASSERT_EQ(b.received().size(), 1u);
    EXPECT_EQ(b.received()[0].time, frameTime);
}

// Answers 0x100 with 0x200: either from inside the delivery, or from another
// thread once the bus thread has been held inside the delivery for a while.
class Answerer final : public BusTap {
public:
    explicit Answerer(CanBus& bus) : BusTap(bus, 1000000, Unattached{}) { attach(); }
    ~Answerer() override { detach(); }
    bool answerFromDelivery = true;

    void received(const CanFrame& f, Nanoseconds endTime) override
    {
        BusTap::received(f, endTime);
        if (f.id != 0x100)
            return;
        if (answerFromDelivery) {
            platform::advanceVirtualClock(std::chrono::microseconds(20)); // a slow host
            send(frame(0x200, 8));
            return;
        }
        std::unique_lock lock(mutex_);
        arrived_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
    }
    void waitUntilArrived()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return arrived_; });
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool arrived_ = false, released_ = false;
};

TEST_F(BusTest, RealTimingStartsAnAnswerWhenItWasOffered)
{
    VirtualClock clock(true);
    bus.setTiming(BusTiming::Real);
    BusTap a(bus, 1000000);
    Answerer b(bus);

    // Offered from inside the delivery: at the request's end, however long
    // the host takes to deliver it.
    a.send(frame(0x100, 8));
    ASSERT_TRUE(bus.waitIdle());
    auto records = bus.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].start, records[0].end);

    // Offered by another thread 30 us after the request ended, while the
    // delivery was still running: not before it was offered.
    bus.clearRecords();
    b.answerFromDelivery = false;
    a.send(frame(0x100, 8));
    b.waitUntilArrived();
    const auto delay = std::chrono::microseconds(30);
    platform::advanceVirtualClock(delay);
    b.send(frame(0x200, 8));
    b.release();
    ASSERT_TRUE(bus.waitIdle());
    records = bus.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].start, records[0].end + delay);
}

// Offers its frame while the bus asks the nodes for their next frames right
// after a transfer, as a host does whose write lands just then.
class OffersWhileAsked final : public BusTap {
public:
    explicit OffersWhileAsked(CanBus& bus) : BusTap(bus, 1000000, Unattached{}) { attach(); }
    ~OffersWhileAsked() override { detach(); }

    std::optional<OutgoingFrame> nextTransmission() override
    {
        if (armed.exchange(false)) {
            platform::advanceVirtualClock(std::chrono::microseconds(30));
            offeredAt = platform::clockNow();
            send(frame(0x200, 8));
        }
        return BusTap::nextTransmission();
    }
    void received(const CanFrame& f, Nanoseconds endTime) override
    {
        BusTap::received(f, endTime);
        armed = f.id == 0x100;
    }

    std::atomic<bool> armed = false;
    Nanoseconds offeredAt{0};
};

TEST_F(BusTest, RealTimingStartsAFrameOfferedWhileTheBusAsksNotBeforeItsOffer)
{
    VirtualClock clock(true);
    bus.setTiming(BusTiming::Real);
    BusTap a(bus, 1000000);
    OffersWhileAsked b(bus);
    a.send(frame(0x100, 8));
    ASSERT_TRUE(bus.waitIdle());
    const auto records = bus.records();
    ASSERT_EQ(records.size(), 2u);
    ASSERT_GT(b.offeredAt, records[0].end);
    EXPECT_EQ(records[1].start, b.offeredAt);
}

// A notice that offers no frame, given while the bus is still busy with a
// delivery, does not date a frame offered after it.
TEST_F(BusTest, RealTimingStartsAFrameAtItsOfferAfterANoticeThatOfferedNothing)
{
    VirtualClock clock(true);
    bus.setTiming(BusTiming::Real);
    BusTap a(bus, 1000000);
    struct Case {
        const char* notice;
        std::function<void(std::optional<BusTap>& joining)> give;
    };
    const Case cases[] = {
        {"a node joins", [&](std::optional<BusTap>& joining) { joining.emplace(bus, 1000000); }},
        {"a node's bit rate", [&](std::optional<BusTap>&) { a.setBitRate(1000000); }},
    };
    for (const Case& c : cases) {
        Answerer b(bus);
        b.answerFromDelivery = false;
        std::optional<BusTap> joining;
        ASSERT_TRUE(bus.waitIdle());
        bus.clearRecords();
        a.send(frame(0x100, 8));
        b.waitUntilArrived();
        platform::advanceVirtualClock(std::chrono::microseconds(10));
        c.give(joining);
        platform::advanceVirtualClock(std::chrono::microseconds(20));
        b.send(frame(0x200, 8));
        b.release();
        ASSERT_TRUE(bus.waitIdle());
        const auto records = bus.records();
        ASSERT_EQ(records.size(), 2u) << c.notice;
        EXPECT_EQ(records[1].start, records[0].end + std::chrono::microseconds(30)) << c.notice;
    }
}

// A controller's frame that the bus looks at before the controller's write is
// over (here while the write's interrupt edge is still on its way) starts at
// the write, not at the end of the frame before.
TEST_F(BusTest, RealTimingStartsAControllersFrameAtTheWriteThatOfferedIt)
{
    VirtualClock clock(true);
    bus.setTiming(BusTiming::Real);
    I82527 chip(bus);
    chip.write(I82527::Control, 0x41); // initialisation, configuration change enable
    chip.write(I82527::CpuInterface, 0x00);
    chip.write(I82527::BitTiming0, 0x01);
    chip.write(I82527::BitTiming1, 0x23); // 16 MHz / (2 * 8): 1 Mbit/s
    for (std::uint8_t n = 1; n <= 15; ++n)
        chip.write(static_cast<std::uint8_t>(n * 0x10), 0x55); // invalid, no interrupt pending
    const std::uint8_t object1 = 0x10;
    chip.write(object1 + 2, 0x60); // identifier 0x300
    chip.write(object1 + 3, 0x00);
    chip.write(object1 + 6, 0x88); // 8 bytes, transmit
    chip.write(object1 + 1, 0xE7); // transmit request, not updating
    chip.write(I82527::Control, 0x02); // on line, interrupts enabled
    BusTap a(bus, 1000000);
    Answerer b(bus);
    b.answerFromDelivery = false;
    ASSERT_TRUE(bus.waitIdle());

    std::atomic<bool> armed = false;
    chip.setInterruptLineListener([&](bool) {
        if (!armed.exchange(false))
            return;
        b.release();
        ASSERT_TRUE(bus.waitIdle());
    });
    bus.clearRecords();
    a.send(frame(0x100, 8));
    b.waitUntilArrived();
    platform::advanceVirtualClock(std::chrono::microseconds(30));
    const Nanoseconds offeredAt = platform::clockNow();
    armed = true;
    chip.write(object1, 0xBE); // valid, interrupt pending: the frame goes
    ASSERT_TRUE(bus.waitIdle());
    chip.setInterruptLineListener({});
    const auto records = bus.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].frame.id, 0x300u);
    EXPECT_EQ(records[1].start, offeredAt);
}

// Two nodes offer while the bus is still busy with a delivery, so the bus
// looks after both offers: each frame starts at its own node's offer, or at
// the end of the frame before when it had to wait for it, whichever of the
// two nodes offered first.
TEST_F(BusTest, RealTimingStartsEachFrameAtItsOwnNodesOffer)
{
    VirtualClock clock(true);
    bus.setTiming(BusTiming::Real);
    BusTap a(bus, 1000000), c(bus, 1000000);
    using std::chrono::microseconds;
    struct Case {
        const char* order;
        bool winnerFirst;
        microseconds gap; // from the first offer to the second, longer than a frame or not
    };
    const Case cases[] = {
        {"the winner offers first", true, microseconds(20)},
        {"the winner offers last", false, microseconds(20)},
        {"the winner offers first, a frame's time before the other", true, microseconds(300)},
    };
    for (const Case& k : cases) {
        Answerer b(bus);
        b.answerFromDelivery = false;
        ASSERT_TRUE(bus.waitIdle());
        bus.clearRecords();
        a.send(frame(0x100, 8));
        b.waitUntilArrived();
        platform::advanceVirtualClock(microseconds(10));
        const Nanoseconds first = platform::clockNow();
        (k.winnerFirst ? static_cast<BusTap&>(c) : b).send(frame(k.winnerFirst ? 0x080 : 0x200, 8));
        platform::advanceVirtualClock(k.gap);
        const Nanoseconds second = platform::clockNow();
        (k.winnerFirst ? static_cast<BusTap&>(b) : c).send(frame(k.winnerFirst ? 0x200 : 0x080, 8));
        b.release();
        ASSERT_TRUE(bus.waitIdle());
        const auto records = bus.records();
        ASSERT_EQ(records.size(), 3u) << k.order;
        EXPECT_EQ(records[1].frame.id, 0x080u) << k.order;
        EXPECT_EQ(records[1].start, k.winnerFirst ? first : second) << k.order;
        EXPECT_EQ(records[2].frame.id, 0x200u) << k.order;
        EXPECT_EQ(records[2].start, std::max(records[1].end, k.winnerFirst ? second : first)) << k.order;
    }
}

} // namespace
} // namespace korvane::sim
