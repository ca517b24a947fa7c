#include "sim_fixture.h"

#include "platform/user/clock.h"
#include "sim/parallel_adapter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace korvane::sim::test {
namespace {

using AdapterTest = SimTest;

TEST_F(AdapterTest, StatusLinesCarryTheNibblesAsTheDriverDecodesThem)
{
    lpt1.initialise(0, 4);
    for (unsigned value : {0x00u, 0x0Fu, 0xF0u, 0x5Au, 0xA5u, 0x81u, 0xFFu}) {
        lpt1.write(0x17, static_cast<std::uint8_t>(value)); // data byte 0 of message 1
        lpt1.selectRegister(0x17);
        lpt1.control(0x12);
        const std::uint8_t high = lpt1.status();
        lpt1.control(0x13);
        const std::uint8_t low = lpt1.status();
        lpt1.control(0x10);
        EXPECT_EQ(AdapterPort::nibble(high), value >> 4) << value;
        EXPECT_EQ(AdapterPort::nibble(low), value & 0x0F) << value;
        EXPECT_EQ(high & 0x07, 0x07); // unused lines read high
        EXPECT_EQ(high & 0x40, 0);    // interrupt line not asserted
    }
}

TEST_F(AdapterTest, EachStrobeActsOnceWhenTheControlLinesChange)
{
    lpt1.initialise(0, 4);
    lpt1.write(0x17, 0x11);
    // A second 0x14 without an idle in between is no new strobe.
    lpt1.selectRegister(0x17);
    ports::outPort(0x378, 0x22);
    lpt1.control(0x14);
    ports::outPort(0x378, 0x33);
    lpt1.control(0x14);
    lpt1.control(0x10);
    EXPECT_EQ(lpt1.read(0x17), 0x22);

    // The read happens at the 0x12 strobe: a value written after it is not seen
    // until the next read strobe.
    lpt1.selectRegister(0x17);
    lpt1.control(0x12);
    lpt1.control(0x12);
    EXPECT_EQ(AdapterPort::nibble(lpt1.status()), 0x2);
    lpt1.control(0x13);
    EXPECT_EQ(AdapterPort::nibble(lpt1.status()), 0x2);
    lpt1.control(0x10);
}

TEST_F(AdapterTest, ReadSideEffectsHappenAtTheReadStrobe)
{
    // Status change interrupt pending: reading the status register clears it.
    lpt1.initialise(0, 4, 1, 0x06); // IE + SIE
    lpt2.initialise(0, 4);
    lpt2.configureObject(1, 0x100, false, true, 1);
    lpt2.send(1, {0x01});
    settle();
    EXPECT_EQ(lpt1.read(0x5F), 1);
    EXPECT_EQ(lpt1.read(0x5F), 1); // reading the interrupt register changes nothing
    lpt1.selectRegister(0x01);
    lpt1.control(0x12);
    lpt1.control(0x10);
    EXPECT_EQ(lpt1.read(0x5F), 0);
}

TEST_F(AdapterTest, ResetHoldsTheChipUntilReleased)
{
    lpt1.initialise(0, 4);
    lpt1.write(0x00, 0x41);
    lpt1.control(0x06);
    EXPECT_EQ(lpt1.read(0x00), 0xFF); // nobody drives the lines during reset
    lpt1.write(0x17, 0x12);           // and nobody listens
    lpt1.control(0x06);
    lpt1.control(0x0C);
    EXPECT_EQ(lpt1.read(0x00), 0x01); // Init set, bit 7 clear
    EXPECT_EQ(lpt1.read(0x02) & 0x80, 0);
}

TEST_F(AdapterTest, MessageRamHoldsJunkAfterReset)
{
    lpt1.reset();
    unsigned clean = 0;
    std::uint8_t first = lpt1.read(0x17);
    bool dataVaries = false;
    for (unsigned n = 1; n <= 15; ++n) {
        if (lpt1.read(static_cast<std::uint8_t>(n * 0x10)) == 0x55)
            ++clean;
        for (unsigned i = 7; i <= 0x0E; ++i)
            dataVaries |= lpt1.read(static_cast<std::uint8_t>(n * 0x10 + i)) != first;
    }
    EXPECT_LT(clean, 15u);
    EXPECT_TRUE(dataVaries);
    // Every message control register reads as valid bit pairs whatever it holds.
    for (unsigned n = 1; n <= 15; ++n) {
        const std::uint8_t mc0 = lpt1.read(static_cast<std::uint8_t>(n * 0x10));
        for (int pair = 0; pair < 4; ++pair) {
            const int bits = (mc0 >> (2 * pair)) & 3;
            EXPECT_TRUE(bits == 1 || bits == 2) << n;
        }
    }
}

struct FaultCase {
    const char* section;
    std::uint8_t controlAfterReset;
    std::uint8_t controlAfterInit;
};

class AdapterFaultTest : public SimTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(AdapterFaultTest, FaultOptionsShowAtTheRegisters)
{
    const FaultCase& c = GetParam();
    useHardware(std::string("[LPT1]\nBase=0x378\nIrq=7\nBackend=sim\n") + c.section + "\n[Bus]\nTiming=fast\n");
    lpt1.reset();
    EXPECT_EQ(lpt1.read(0x00), c.controlAfterReset);
    lpt1.write(0x00, 0x41);
    EXPECT_EQ(lpt1.read(0x00), c.controlAfterInit);
}

INSTANTIATE_TEST_SUITE_P(Faults, AdapterFaultTest,
                         ::testing::Values(FaultCase{"", 0x01, 0x41},
                                           FaultCase{"Fault=stuck-reset", 0xFF, 0xFF},
                                           FaultCase{"Fault=bad-control-readback", 0x01, 0x01},
                                           FaultCase{"Chip=no", 0xFF, 0xFF}));

TEST_F(AdapterTest, AddressesNoBackendOwnsReadFloatingAndAreCounted)
{
    lpt1.initialise(0, 4);
    ports::resetUnownedAccessCount();
    lpt1.read(0x00);
    lpt2.read(0x00);
    EXPECT_EQ(ports::unownedAccessCount(), 0u);

    // A missing port's status reads 0xFF: 7 in each half for the driver.
    AdapterPort lpt3(0x3BC);
    EXPECT_EQ(lpt3.read(0x00), 0x77);
    EXPECT_EQ(ports::inPort(0x37B), 0xFF); // just past LPT1's control register
    ports::outPort(0x377, 0x00);
    EXPECT_EQ(ports::unownedAccessCount(), 8u + 1 + 1); // a register read is eight port accesses
}

TEST_F(AdapterTest, DescriptionDecidesWhichPortsExist)
{
    useHardware("[LPT2]\nBase=0x278\nIrq=5\nBackend=sim\n[LPT1]\nBase=0x378\nIrq=7\nBackend=none\n[Bus]\nTiming=fast\n");
    EXPECT_EQ(ports::backendAt(0x378), nullptr);
    ASSERT_NE(ports::backendAt(0x278), nullptr);
    lpt2.reset();
    EXPECT_EQ(lpt2.read(0x00), 0x01);
    ports::resetUnownedAccessCount();
    EXPECT_EQ(lpt1.read(0x00), 0x77);
    EXPECT_GT(ports::unownedAccessCount(), 0u);
}

// A port access holds the processor for PortAccessNs in real timing on the
// platform clock, and takes no time in fast timing or on a virtual clock.
TEST_F(AdapterTest, PortAccessesTakeTheirTimeOnlyInRealTiming)
{
    struct Case {
        const char* timing;
        bool virtualClock;
        bool takesTime;
    };
    const Case cases[] = {{"real", false, true}, {"fast", false, false}, {"real", true, false}};
    constexpr int kAccesses = 100;
    constexpr auto kAccessTime = std::chrono::microseconds(200);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.timing) + (c.virtualClock ? " on a virtual clock" : ""));
        useHardware(std::string("[LPT1]\nBase=0x378\nIrq=7\nPortAccessNs=200000\n[Bus]\nTiming=") + c.timing + "\n");
        if (c.virtualClock)
            platform::useVirtualClock();
        const auto adapter = world().adapter(0);
        const std::uint64_t before = adapter->portAccesses();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kAccesses / 2; ++i) {
            ports::outPort(0x378, static_cast<std::uint8_t>(i));
            ports::inPort(0x379);
        }
        const auto took = std::chrono::steady_clock::now() - start;
        platform::useRealClock();
        EXPECT_EQ(adapter->portAccesses() - before, static_cast<std::uint64_t>(kAccesses));
        if (c.takesTime)
            EXPECT_GE(took, kAccesses * kAccessTime);
        else
            EXPECT_LT(took, kAccesses * kAccessTime / 4); // 5 ms: far more than 100 plain accesses need
    }
}

} // namespace
} // namespace korvane::sim::test
