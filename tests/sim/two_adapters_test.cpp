/*
 * Drives two simulated adapters on one bus purely through their registers and checks what arrives
 * on the other side. The tests set the bit timing first, then the message objects, then send; they
 * wait for the bus before reading results back from the registers and the bus records. One suite
 * repeats this for each row of a bit-timing table, with matching and with differing rates. The
 * other steps a virtual clock by hand to see that a frame occupies the bus for its exact bit time.
 */
#include "sim_fixture.h"

#include "sim/bus_tap.h"

#include <gtest/gtest.h>

namespace korvane::sim::test {
namespace {

// The eight rows of the adapter's bit-timing table: rate, prescaler, tseg1
// (tseg2 1, system clock = 16 MHz crystal / 2).
struct Timing {
    int kbit;
    std::uint8_t brp, tseg1;
};
// The registers hold each value less one, and a bit has one further quantum for synchronisation.
// For 500 kbit/s that is 1 + 13 + 2 = 16 quanta of 8 MHz; for 10 kbit/s the clock is first divided
// by 50.
constexpr Timing timings[] = {{1000, 0, 4}, {800, 0, 6}, {500, 0, 12}, {250, 1, 12},
                              {125, 3, 12}, {50, 9, 12},  {20, 24, 12}, {10, 49, 12}};

class TwoAdaptersTest : public SimTest, public ::testing::WithParamInterface<Timing> {};

TEST_P(TwoAdaptersTest, ExchangeFramesAtTheRateTheRegistersGive)
{
    const Timing t = GetParam();
    bus().setRecording(true);
    lpt1.initialise(t.brp, t.tseg1);
    lpt2.initialise(t.brp, t.tseg1);
    lpt1.configureObject(1, 0x581, false, true, 8);
    lpt2.configureObject(2, 0x581, false, false, 8);
    lpt2.configureObject(3, 0x1ABCDEF0, true, true, 3);
    lpt1.configureObject(4, 0x1ABCDEF0, true, false, 8);

    lpt1.send(1, {1, 2, 3, 4, 5, 6, 7, 8});
    lpt2.send(3, {9, 10, 11});
    settle();

    EXPECT_EQ(lpt1.read(0x01) & 0x18, 0x18); // TXOK and RXOK on both sides
    EXPECT_EQ(lpt2.read(0x01) & 0x18, 0x18);
    // Control flags are bit pairs, 01 for clear and 10 for set: 0x55 is all clear, 0x56 has only
    // NewDat set.
    EXPECT_EQ(lpt2.read(0x21), 0x56);
    EXPECT_EQ(lpt2.read(0x2E), 8);
    EXPECT_EQ(lpt1.read(0x41), 0x56);
    // The object was configured for 8 bytes; the received frame's length has replaced that.
    EXPECT_EQ(lpt1.read(0x46), 0x34); // length 3, extended, receive
    EXPECT_EQ(lpt1.read(0x49), 11);

    const auto records = bus().records();
    ASSERT_EQ(records.size(), 2u);
    for (const auto& r : records) {
        EXPECT_DOUBLE_EQ(r.bitRate, t.kbit * 1000.0);
        EXPECT_TRUE(r.acknowledged);
    }
}

TEST_P(TwoAdaptersTest, NothingArrivesAtAnyOtherRate)
{
    const Timing t = GetParam();
    for (const Timing& other : timings) {
        if (other.kbit == t.kbit)
            continue;
        lpt1.initialise(t.brp, t.tseg1);
        lpt2.initialise(other.brp, other.tseg1);
        lpt1.configureObject(1, 0x181, false, true, 1);
        lpt2.configureObject(1, 0x181, false, false, 1);
        lpt1.send(1, {0x42});
        settle();
        // With no receiver at its rate nobody acknowledges the frame, so the sender must not
        // report TXOK either.
        EXPECT_EQ(lpt1.read(0x01) & 0x08, 0) << t.kbit << " to " << other.kbit;
        EXPECT_EQ(lpt2.read(0x01) & 0x10, 0) << t.kbit << " to " << other.kbit;
        EXPECT_EQ(lpt2.read(0x11), 0x55) << t.kbit << " to " << other.kbit;
    }
}

INSTANTIATE_TEST_SUITE_P(BitTimingTable, TwoAdaptersTest, ::testing::ValuesIn(timings),
                         [](const auto& info) { return std::to_string(info.param.kbit) + "kbit"; });

} // namespace
} // namespace korvane::sim::test

namespace korvane::sim::test {
namespace {

class SteppedTimingTest : public SimTest {
protected:
    void SetUp() override
    {
        // The clock is switched before the world is built, so the bus runs on it from the start.
        platform::useVirtualClock(platform::Nanoseconds(0), false);
        useHardware("[LPT1]\nBase=0x378\nBackend=sim\n[LPT2]\nBase=0x278\nBackend=sim\n[Bus]\nTiming=real\n");
    }
    void TearDown() override
    {
        // The world goes first, while its clock is still the virtual one.
        SimTest::TearDown();
        platform::useRealClock();
    }
};

TEST_F(SteppedTimingTest, FramesTakeTheirBitTimeOnTheTestClockAndResetNeverHangs)
{
    ASSERT_EQ(bus().timing(), BusTiming::Real);
    lpt1.initialise(3, 12); // 125 kbit/s
    lpt2.initialise(3, 12);
    lpt1.configureObject(1, 0x181, false, true, 2);
    lpt2.configureObject(1, 0x181, false, false, 2);
    lpt1.send(1, {7, 8});

    // The same frame as sent, because stuff bits make the bit count depend on the contents.
    CanFrame f;
    f.id = 0x181;
    f.dlc = 2;
    f.data[0] = 7;
    f.data[1] = 8;
    const auto frameTime = platform::Nanoseconds(8000) * frameBitCount(f);
    EXPECT_FALSE(bus().waitIdle(std::chrono::milliseconds(20)));
    platform::advanceVirtualClock(frameTime - platform::Nanoseconds(8000));
    EXPECT_FALSE(bus().waitIdle(std::chrono::milliseconds(20)));
    EXPECT_EQ(lpt2.read(0x11), 0x55); // one bit short: still on the bus
    platform::advanceVirtualClock(platform::Nanoseconds(8000));
    ASSERT_TRUE(bus().waitIdle());
    EXPECT_EQ(lpt2.read(0x11), 0x56);
    EXPECT_EQ(lpt2.read(0x18), 8);

    // A frame in flight when the world goes: the reset still returns.
    lpt1.send(1, {9, 9});
    EXPECT_FALSE(bus().waitIdle(std::chrono::milliseconds(5)));
    // The clock is not moved, so the frame cannot finish by itself. TearDown resets once more
    // afterwards.
    resetSimulation();
}

} // namespace
} // namespace korvane::sim::test
