// The module's transmit PDOs in operational: which go, when, and what they carry.

#include "module_fixture.h"

namespace korvane::test {
namespace {

class TransmitPdoTest : public ModuleTest {
protected:
    std::vector<Frame> startWithPdos(int axes = 3)
    {
        ModuleConfig config = defaultConfig();
        config.transmitPdoPeriod = 10ms;
        config.axes = axes;
        return start(config);
    }
    void set(uint16_t index, uint8_t sub, int64_t value) { module->dictionary().find(index, sub)->setNumber(value); }
    // The identifiers of the frames, in order.
    static std::vector<uint32_t> ids(const std::vector<Frame>& frames)
    {
        std::vector<uint32_t> out;
        for (const Frame& f : frames)
            out.push_back(f.id);
        return out;
    }
    // The identifiers sent in each of `steps` periods of 10 ms.
    std::vector<std::vector<uint32_t>> periods(int steps)
    {
        std::vector<std::vector<uint32_t>> out;
        for (int i = 0; i < steps; ++i)
            out.push_back(ids(wait(10ms)));
        return out;
    }
};
KORVANE_MODULE_PATHS(TransmitPdoTest);

using Ids = std::vector<uint32_t>;

TEST_P(TransmitPdoTest, TheValidPdosGoEveryPeriodInOperationalOnly)
{
    startWithPdos();
    EXPECT_TRUE(wait(50ms).empty()) << "pre-operational";
    EXPECT_EQ(ids(nmt(0x01, 1)), (Ids{0x181, 0x281, 0x381})) << "PDO 4 is not valid from the factory";
    EXPECT_EQ(periods(2), (std::vector<Ids>{{0x181, 0x281, 0x381}, {0x181, 0x281, 0x381}}));

    // Between two periods, so that the answer comes alone.
    EXPECT_EQ(writeValue(0x1803, 1, 0x481, 3ms), 0u);
    EXPECT_EQ(ids(wait(10ms)), (Ids{0x181, 0x281, 0x381, 0x481}));
    EXPECT_EQ(writeValue(0x1800, 1, 0x80000181, 3ms), 0u);
    EXPECT_EQ(ids(wait(10ms)), (Ids{0x281, 0x381, 0x481})) << "PDO 1 made not valid";

    for (const uint8_t leave : {uint8_t(0x02), uint8_t(0x80)}) {
        SCOPED_TRACE(int(leave));
        EXPECT_TRUE(nmt(leave, 0).empty());
        EXPECT_TRUE(wait(50ms).empty());
        EXPECT_EQ(ids(nmt(0x01, 0)), (Ids{0x281, 0x381, 0x481})) << "a new start begins a new period";
    }
    EXPECT_TRUE(nmt(0x81, 1).empty()) << "reset: the module boots and comes back pre-operational";
    EXPECT_EQ(describe(wait(50ms)), "701 00");
    EXPECT_TRUE(wait(50ms).empty());
}

TEST_P(TransmitPdoTest, AnAxisPdoCarriesItsModeFlagsTorqueVelocityAndPosition)
{
    startWithPdos();
    set(0x2100, 4, 0x3F & ~(1 << 1) & ~(1 << 4)); // axis 2 enabled, its error line active
    set(0x2021, 1, 2);                           // axis 2 in mode 2
    set(0x2120, 3, -5);                          // position
    set(0x2120, 4, 1500);                        // rpm
    set(0x2120, 5, 250);                         // 25.0 Nm of a 50.0 Nm scale
    set(0x2120, 9, 500);
    set(0x2110, 4, -100000);                     // beyond 16 bits: the velocity is limited
    set(0x2110, 5, -2000);                       // beyond the scale: the torque is limited
    set(0x2110, 9, 100);
    set(0x2130, 1, 0x10);                        // axis 3: an error in its error word
    EXPECT_EQ(writeValue(0x1803, 1, 0x481, 3ms), 0u);
    const std::vector<Frame> frames = nmt(0x01, 1);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(describe(frames[0]), "181 00 81 00 80 00 00 00 00");
    EXPECT_EQ(describe(frames[1]), "281 C2 40 DC 05 FB FF FF FF");
    EXPECT_EQ(describe(frames[2]), "381 40 00 00 00 00 00 00 00");
    EXPECT_EQ(describe(frames[3]), "481 00 00 00 00 2D 00 00 00") << "module error word, digital outputs";
}

TEST_P(TransmitPdoTest, TransmissionTypeInhibitTimeAndRemoteRequests)
{
    startWithPdos();
    set(0x1800, 2, 253);         // PDO 1 only on request
    set(0x1801, 1, 0x40000281);  // PDO 2 refuses requests
    set(0x1802, 3, 250);         // PDO 3 at least 25 ms apart
    const Frame request181 = Frame::request(0x181, 8);
    EXPECT_TRUE(exchange(request181).empty()) << "no PDO before operational";
    EXPECT_EQ(ids(nmt(0x01, 1)), (Ids{0x281, 0x381}));
    // PDO 3 due 25 ms after its last one goes with the next look of the module.
    EXPECT_EQ(periods(5), (std::vector<Ids>{{0x281}, {0x281}, {0x381, 0x281}, {0x281}, {0x281, 0x381}}));
    EXPECT_EQ(ids(exchange(request181, 2ms)), (Ids{0x181})) << "type 253 answers its request";
    EXPECT_TRUE(exchange(Frame::request(0x281, 8), 2ms).empty());
    EXPECT_TRUE(exchange(Frame::request(0x481, 8), 2ms).empty()) << "PDO 4 is not valid";
}

TEST_P(TransmitPdoTest, OnlyTheAxesTheModuleHasSendTheirPdos)
{
    startWithPdos(1);
    EXPECT_EQ(ids(nmt(0x01, 1)), (Ids{0x181}));
    EXPECT_EQ(ids(wait(10ms)), (Ids{0x181}));
}

TEST_P(TransmitPdoTest, WithoutAPeriodPdosGoOnlyOnRequest)
{
    start();
    EXPECT_TRUE(nmt(0x01, 1).empty());
    EXPECT_TRUE(wait(100ms).empty());
    EXPECT_EQ(ids(exchange(Frame::request(0x381, 8), 5ms)), (Ids{0x381}));
}

} // namespace
} // namespace korvane::test
