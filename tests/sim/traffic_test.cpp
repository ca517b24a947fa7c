// Traffic streams on the simulated bus: the data functions, the schedule of
// groups on the wire, and the streams that the hardware description names.
#include "sim_fixture.h"

#include "sim/bus_tap.h"
#include "sim/traffic_generator.h"

#include <gtest/gtest.h>

namespace korvane::sim::test {
namespace {

using namespace std::chrono_literals;
using Bytes = std::array<std::uint8_t, 8>;

// Fills in only what nearly all tests set differently. The remaining fields keep the defaults of
// TrafficStream, so a test sets each further property it depends on.
TrafficStream stream(std::uint32_t id, std::uint8_t dlc = 8)
{
    TrafficStream s;
    s.id = id;
    s.dlc = dlc;
    return s;
}

// Calls trafficBytes directly, with no bus or clock. All eight bytes are compared, so the bytes of
// a counter, time stamp or ramp past the DLC must be zero, not merely unsent.
TEST(TrafficDataTest, EachDataFormIsALittleEndianNumberOverTheFrameBytes)
{
    struct Case {
        const char* what;
        TrafficStream::Data data;
        std::uint8_t dlc;
        std::int64_t start, from, to;
        double rampMs;
        std::uint64_t number;
        double ms;
        Bytes expected;
    };
    using D = TrafficStream::Data;
    // The number wraps at the width the DLC gives: 65534 + 3 = 65537 leaves 1 in two bytes. Time
    // stamps add whole milliseconds to the start, so 65530 with 5.9 ms gives 65535 and with 6.0 ms
    // gives 0. A ramp is linear and repeats: at 19.95 of 20 ms it stands at 99.5, sent as 99, and
    // at 40 ms it is back at -100. The falling one gives 1000 - 250 = 750 = 0x02EE.
    const Case cases[] = {
        {"counter", D::Counter, 8, 0, 0, 0, 0, 258, 0, {0x02, 0x01, 0, 0, 0, 0, 0, 0}},
        {"counter with a start, wrapping at 16 bits", D::Counter, 2, 65534, 0, 0, 0, 3, 0, {0x01, 0x00}},
        {"counter in one byte", D::Counter, 1, 250, 0, 0, 0, 7, 0, {0x01}},
        {"time stamp near its 16-bit wrap", D::Time, 2, 65530, 0, 0, 0, 0, 5.9, {0xFF, 0xFF}},
        {"time stamp after its 16-bit wrap", D::Time, 2, 65530, 0, 0, 0, 0, 6.0, {0x00, 0x00}},
        {"time stamp, whole milliseconds", D::Time, 4, 0, 0, 0, 0, 0, 70000.4, {0x70, 0x11, 0x01, 0x00}},
        {"ramp at its start", D::Ramp, 8, 0, -100, 100, 20, 0, 0, {0x9C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"ramp half way", D::Ramp, 8, 0, -100, 100, 20, 0, 10, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"ramp just before its end", D::Ramp, 2, 0, -100, 100, 20, 0, 19.95, {99, 0}},
        {"ramp starting again", D::Ramp, 2, 0, -100, 100, 20, 0, 40, {0x9C, 0xFF}},
        {"falling ramp", D::Ramp, 2, 0, 1000, 0, 100, 0, 25, {0xEE, 0x02}},
        {"no bytes beyond the DLC", D::Counter, 0, 0x1234, 0, 0, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrafficStream s = stream(0x100, c.dlc);
        s.data = c.data;
        s.start = c.start;
        s.from = c.from;
        s.to = c.to;
        // Rounded, not truncated, because a decimal such as 19.95 has no exact double and could
        // otherwise come out one nanosecond short.
        s.rampLength = std::chrono::nanoseconds(std::llround(c.rampMs * 1e6));
        EXPECT_EQ(trafficBytes(s, c.number, std::chrono::nanoseconds(std::llround(c.ms * 1e6))), c.expected);
    }
    // For a fixed stream neither the frame number nor the time changes the result, and the bytes
    // past its DLC of 3 are returned too.
    TrafficStream fixed = stream(0x100, 3);
    fixed.bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(trafficBytes(fixed, 9, 5ms), fixed.bytes) << "fixed bytes stay as given; the DLC decides what goes";
}

// A bus with a listener that acknowledges. On the test's virtual clock the bus
// runs in fast timing and the test moves the clock from group to group, so a
// frame starts at its group's time exactly; on the real clock it runs in real
// timing and keeps wire pace.
class TrafficTest : public ::testing::Test {
protected:
    // Call this before making the generator: the tests compare group times with absolute values
    // counted from clock zero. A test that leaves it out runs on the real clock with real bus
    // timing.
    void useVirtualClock()
    {
        // The bus has looked at the listener's arrival on the real clock.
        ASSERT_TRUE(bus.waitIdle());
        platform::useVirtualClock(Nanoseconds(0), false);
        bus.setTiming(BusTiming::Fast);
    }
    // The bus stops while the clock it has been running on is still in place; only then does real
    // time return. This body runs before the members are destroyed, so the bus and the listener
    // still exist here.
    ~TrafficTest() override
    {
        bus.stop();
        platform::useRealClock();
    }

    // Returns the records of the whole stream, so the stream needs a count: one without an end
    // would keep the loop going forever. On the real clock it only polls; on the virtual clock it
    // is what moves time. The checks inside are EXPECT because ASSERT needs a function returning
    // void.
    std::vector<BusRecord> runToTheEnd(TrafficGenerator& generator)
    {
        while (!generator.finished()) {
            if (!platform::isVirtualClock()) {
                std::this_thread::sleep_for(1ms);
                continue;
            }
            // What is due now is offered and on the wire before the clock
            // moves on: the generator's thread may have offered its first
            // group and set the next group's time before we looked.
            EXPECT_TRUE(generator.settle());
            EXPECT_TRUE(bus.waitIdle());
            // Jumps exactly to the next group, for example by 10 ms from 5 to 15 ms. If there is
            // no next time, or it is already due, the clock stays and the loop looks again.
            if (const auto next = generator.nextGroupTime(); next && *next > platform::clockNow())
                platform::advanceVirtualClock(*next - platform::clockNow());
        }
        // The generator can be finished while its last frames are still on their way, so the
        // records are complete only once the bus is idle.
        EXPECT_TRUE(bus.waitIdle());
        return bus.records();
    }

    CanBus bus{BusTiming::Real};
    // Declared after the bus it refers to, so it is destroyed first. Its rate must match that of
    // the stream, or the frames get no acknowledgement.
    BusTap listener{bus, 1e6};
    // The value itself is not used. The initialiser switches recording on during construction,
    // before a test body can send anything.
    const bool recording = [this] {
        bus.setRecording(true);
        return true;
    }();
};

TEST_F(TrafficTest, GroupsGoAtTheirTimeWithTheirFramesInOrder)
{
    useVirtualClock();
    TrafficStream s = stream(0x3A5);
    s.data = TrafficStream::Data::Counter;
    s.period = 10ms;
    s.burst = 3;
    s.count = 7;
    s.delay = 5ms;
    s.bitRate = 1e6;
    TrafficGenerator generator(bus, s);
    EXPECT_EQ(generator.nextGroupTime(), 5ms);
    const std::vector<BusRecord> records = runToTheEnd(generator);

    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(generator.sentCount(), 7u);
    EXPECT_EQ(generator.skippedGroups(), 0u);
    EXPECT_EQ(listener.received().size(), 7u);
    // Seven frames in bursts of three make groups of 3, 3 and 1, at 5, 15 and 25 ms. Frames of one
    // group share a start time because the virtual clock stands still while they go out in fast
    // timing.
    const Nanoseconds groups[] = {5ms, 5ms, 5ms, 15ms, 15ms, 15ms, 25ms};
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].frame.id, 0x3A5u);
        EXPECT_FALSE(records[i].frame.extended);
        EXPECT_EQ(records[i].frame.data[0], i) << "the counter runs on over the groups";
        EXPECT_TRUE(records[i].acknowledged);
        EXPECT_EQ(records[i].start, groups[i]);
    }
    EXPECT_FALSE(generator.nextGroupTime()) << "the stream has ended";
}

TEST_F(TrafficTest, JitterDelaysEachGroupWithinItsBoundAndKeepsThePeriod)
{
    useVirtualClock();
    TrafficStream s = stream(0x222);
    s.period = 10ms;
    s.jitter = 2ms;
    s.count = 30;
    s.bitRate = 1e6;
    TrafficGenerator generator(bus, s);
    const std::vector<BusRecord> records = runToTheEnd(generator);
    ASSERT_EQ(records.size(), 30u);
    std::size_t late = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The bound is taken from i times the period, not from the group before, so delays must
        // not add up: group 29 has to start between 290 and 292 ms.
        const Nanoseconds nominal = s.period * static_cast<std::int64_t>(i);
        EXPECT_GE(records[i].start, nominal);
        EXPECT_LE(records[i].start, nominal + s.jitter);
        late += records[i].start > nominal ? 1 : 0;
    }
    EXPECT_GT(late, 20u) << "the groups do not all go on time";
}

TEST_F(TrafficTest, InRealTimingABurstAndABackToBackStreamKeepWirePace)
{
    TrafficStream burst = stream(0x1ABCDEF);
    burst.extended = true;
    burst.dlc = 2;
    burst.data = TrafficStream::Data::Counter;
    burst.period = 5ms;
    burst.burst = 20;
    burst.count = 40;
    burst.bitRate = 1e6;
    TrafficStream backToBack = burst;
    // With a period of zero there are no gaps between groups, so frame 20 too must start where
    // frame 19 ended.
    backToBack.period = Nanoseconds{0};
    for (const TrafficStream& s : {burst, backToBack}) {
        SCOPED_TRACE(s.period.count() ? "bursts" : "back to back");
        // Both rounds use the same bus; without this the second would find the first round's 40
        // records in front of its own.
        bus.clearRecords();
        // Read before the generator exists, so it is no later than the stream's own start and
        // serves as a lower bound for group times.
        const Nanoseconds created = platform::clockNow();
        TrafficGenerator generator(bus, s);
        const std::vector<BusRecord> records = runToTheEnd(generator);
        ASSERT_EQ(records.size(), 40u);
        for (std::size_t i = 0; i < records.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(records[i].frame.extended);
            EXPECT_EQ(records[i].frame.id, 0x1ABCDEFu);
            EXPECT_EQ(records[i].frame.data[0] | records[i].frame.data[1] << 8, static_cast<int>(i));
            // At 1 Mbit/s a bit lasts 1000 ns.
            EXPECT_EQ(records[i].end - records[i].start, Nanoseconds(frameBitCount(records[i].frame) * 1000));
            if (i == 0)
                continue;
            // Only frame 20 opens a later group, due 5 ms after the start. The 20 short frames
            // before it take about 2 ms at most, so the bus is idle by then and the frame cannot
            // be expected to follow directly.
            if (s.period.count() != 0 && i % 20 == 0)
                EXPECT_GE(records[i].start, created + s.period * static_cast<std::int64_t>(i / 20))
                    << "a group never goes before its time";
            else
                EXPECT_EQ(records[i].start, records[i - 1].end) << "back to back";
        }
    }
}

TEST_F(TrafficTest, AGroupThatFindsTheOneBeforeStillWaitingIsSkipped)
{
    // 125 kbit/s: a frame of 8 bytes takes almost a millisecond, groups come every 0.1 ms.
    TrafficStream s = stream(0x10);
    s.bytes = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    s.period = 100us;
    s.count = 10;
    s.bitRate = 125e3;
    // The listener starts at 1 Mbit/s and has to follow the stream's rate to acknowledge its
    // frames.
    listener.setBitRate(125e3);
    TrafficGenerator generator(bus, s);
    const std::vector<BusRecord> records = runToTheEnd(generator);
    ASSERT_EQ(records.size(), 10u);
    EXPECT_EQ(generator.sentCount(), 10u);
    for (std::size_t i = 1; i < records.size(); ++i)
        EXPECT_GE(records[i].start, records[i - 1].end);
    // The division rounds down: a frame of 0.89 ms gives 8 periods. One is taken off for the group
    // that does go, so the nine gaps between ten frames must account for at least 9 * 7 = 63
    // skipped groups.
    const auto groupsPerFrame = static_cast<std::uint64_t>((records[0].end - records[0].start) / s.period);
    EXPECT_GE(generator.skippedGroups(), 9 * (groupsPerFrame - 1)) << "the groups that fall due during a frame";
}

TEST_F(TrafficTest, AStreamWithoutEndGoesOnUntilStopped)
{
    useVirtualClock();
    TrafficStream s = stream(0x400, 1);
    s.period = 1ms;
    s.bitRate = 1e6;
    TrafficGenerator generator(bus, s);
    ASSERT_TRUE(generator.settle());
    ASSERT_TRUE(bus.waitIdle());
    // Each step lets the generator offer its group and the bus carry it before time moves again;
    // otherwise a group could find the previous one waiting and be skipped. The total is 101
    // because one group goes at time zero, before the loop.
    for (int i = 0; i < 100; ++i) {
        platform::advanceVirtualClock(1ms);
        ASSERT_TRUE(generator.settle());
        ASSERT_TRUE(bus.waitIdle());
    }
    EXPECT_EQ(generator.sentCount(), 101u);
    EXPECT_EQ(generator.skippedGroups(), 0u);
    EXPECT_FALSE(generator.finished());
    generator.stop();
    EXPECT_TRUE(generator.finished());
    EXPECT_FALSE(generator.nextGroupTime());
    // Ten more periods pass, enough to show any group still scheduled after the stop.
    platform::advanceVirtualClock(10ms);
    ASSERT_TRUE(generator.settle());
    ASSERT_TRUE(bus.waitIdle());
    EXPECT_EQ(generator.sentCount(), 101u) << "nothing goes after the stop";
}

TEST_F(TrafficTest, TestDataReplacesTheStreamsOwnAndSeesNumberAndTime)
{
    useVirtualClock();
    TrafficStream s = stream(0x300, 4);
    s.period = 2ms;
    s.count = 3;
    s.bitRate = 1e6;
    // The function gets the frame's number and time. With a period of 2 ms from clock zero, frame
    // 2 carries 2 and 4.
    TrafficGenerator generator(bus, s, [](std::uint64_t n, Nanoseconds t) {
        return Bytes{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(t / 1ms), 0xEE, 0xEE};
    });
    const std::vector<BusRecord> records = runToTheEnd(generator);
    ASSERT_EQ(records.size(), 3u);
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].frame.data[0], i);
        EXPECT_EQ(records[i].frame.data[1], 2 * i);
        EXPECT_EQ(records[i].frame.dlc, 4);
    }
}

TEST_F(SimTest, TheDescriptionsStreamsRunFromTheStartOfTheSimulation)
{
    // The streams wait long enough for the taps below to join, however loaded
    // the machine, and one after the other: a stream of the other bit rate
    // that got through in between would let the tap of its rate destroy the
    // first stream's frames again, up to bus-off.
    useHardware("[LPT1]\nBase=0x378\nBackend=sim\n[Bus]\nTiming=fast\n"
                "[Traffic1]\nId=0x181\nPeriod=1\nDlc=2\nData=time:65530\nCount=3\nDelay=1000\n"
                "[Traffic2]\nId=0x18FF0001\nExtended=1\nData=01 02 03\nDlc=3\nBurst=4\nPeriod=50\nCount=4\n"
                "BitRate=250\nDelay=2000\n");
    ASSERT_EQ(world().traffic().size(), 2u);
    const TrafficStream& first = world().traffic()[0]->stream();
    EXPECT_EQ(first.id, 0x181u);
    EXPECT_EQ(first.period, 1ms);
    EXPECT_EQ(first.data, TrafficStream::Data::Time);
    EXPECT_EQ(first.start, 65530);
    EXPECT_EQ(world().traffic()[1]->stream().bitRate, 250e3);

    BusTap at500(bus(), 500e3);
    BusTap at250(bus(), 250e3);
    // This wait runs on real time, so a deadline turns a stream that never finishes into a failure
    // instead of a hang.
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    for (const auto& generator : world().traffic())
        while (!generator->finished()) {
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "a stream did not get its frames out";
            std::this_thread::sleep_for(1ms);
        }
    settle();
    std::vector<std::uint32_t> ids500, ids250;
    for (const TappedFrame& f : at500.received())
        ids500.push_back(f.frame.id);
    for (const TappedFrame& f : at250.received()) {
        ids250.push_back(f.frame.id);
        EXPECT_TRUE(f.frame.extended);
        EXPECT_EQ(f.frame.dlc, 3);
        EXPECT_EQ(f.frame.data, (Bytes{1, 2, 3, 0, 0, 0, 0, 0}));
    }
    // Comparing the full lists also shows that neither tap received a frame of the other rate.
    EXPECT_EQ(ids500, (std::vector<std::uint32_t>(3, 0x181)));
    EXPECT_EQ(ids250, (std::vector<std::uint32_t>(4, 0x18FF0001)));
}

} // namespace
} // namespace korvane::sim::test
