#include "sim_fixture.h"

#include "sim/bus_tap.h"

#include <gtest/gtest.h>

#include <atomic>

namespace korvane::sim::test {
namespace {

constexpr double rate1000 = 1e6;

CanFrame dataFrame(std::uint32_t id, std::initializer_list<std::uint8_t> bytes, bool extended = false)
{
    CanFrame f;
    f.id = id;
    f.extended = extended;
    f.dlc = static_cast<std::uint8_t>(bytes.size());
    std::size_t i = 0;
    for (auto b : bytes)
        f.data[i++] = b;
    return f;
}

class ControllerTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        lpt1.initialise(0, 4); // 1000 kbit/s
    }
    std::uint8_t mc0(unsigned n) { return lpt1.read(static_cast<std::uint8_t>(n * 0x10)); }
    std::uint8_t mc1(unsigned n) { return lpt1.read(static_cast<std::uint8_t>(n * 0x10 + 1)); }
    std::uint8_t reg(unsigned n, unsigned offset) { return lpt1.read(static_cast<std::uint8_t>(n * 0x10 + offset)); }
};

TEST_F(ControllerTest, MessageControlBitPairsSetResetOrKeep)
{
    struct Case {
        unsigned offset;
        std::uint8_t first, second, expected;
    };
    const Case cases[] = {
        {0, 0x55, 0x55, 0x55}, {0, 0x55, 0x95, 0x95}, {0, 0x95, 0xFD, 0x95}, {0, 0xAA, 0x7F, 0x6A},
        {0, 0xAA, 0xFF, 0xAA}, {0, 0xAA, 0x00, 0xAA}, {0, 0x99, 0xF6, 0x96}, {1, 0x55, 0xEF, 0x65},
        {1, 0x66, 0x59, 0x59}, {1, 0x59, 0xF7, 0x55}, {1, 0xAA, 0xF5, 0xA5},
    };
    for (const auto& c : cases) {
        // Message control 1 on an invalid object, so that nothing is sent.
        const unsigned n = c.offset == 0 ? 3 : 4;
        lpt1.write(static_cast<std::uint8_t>(n * 0x10 + c.offset), c.first);
        lpt1.write(static_cast<std::uint8_t>(n * 0x10 + c.offset), c.second);
        EXPECT_EQ(reg(n, c.offset), c.expected) << std::hex << int(c.first) << " then " << int(c.second);
    }
}

TEST_F(ControllerTest, BitTimingIsWritableOnlyWithInitAndCce)
{
    struct Case {
        std::uint8_t control;
        bool writable;
    };
    for (const Case c : {Case{0x41, true}, Case{0x01, false}, Case{0x40, false}, Case{0x00, false}, Case{0x4F, true}}) {
        lpt1.write(0x00, 0x41);
        lpt1.write(0x3F, 0x00);
        lpt1.write(0x4F, 0x14);
        lpt1.write(0x00, c.control);
        lpt1.write(0x3F, 0x45);
        lpt1.write(0x4F, 0xFC);
        EXPECT_EQ(lpt1.read(0x3F), c.writable ? 0x45 : 0x00) << int(c.control);
        EXPECT_EQ(lpt1.read(0x4F), c.writable ? 0xFC : 0x14) << int(c.control);
    }
}

TEST_F(ControllerTest, StatusBitsTheCpuMayWriteAndThoseItMayNot)
{
    lpt1.write(0x01, 0xFF);
    EXPECT_EQ(lpt1.read(0x01), 0x1F); // Wake, Warn and BOff belong to the chip
    lpt1.write(0x01, 0x07);
    EXPECT_EQ(lpt1.read(0x01), 0x07);
    lpt1.write(0x01, 0x00);
    EXPECT_EQ(lpt1.read(0x01), 0x00);
    lpt1.write(0x02, 0xFF);
    EXPECT_EQ(lpt1.read(0x02), 0x7F); // hardware reset status is read-only
    lpt1.write(0x5F, 0x33);
    EXPECT_EQ(lpt1.read(0x5F), 0x00);
}

TEST_F(ControllerTest, AcceptanceMasksDecideWhichObjectReceives)
{
    struct Case {
        std::uint32_t objectId;
        bool extended;
        std::uint32_t mask; // global mask of the frame's format, in identifier bits
        std::uint32_t frameId;
        bool taken;
    };
    const Case cases[] = {
        {0x181, false, 0x7FF, 0x181, true},
        {0x181, false, 0x7FF, 0x182, false},
        {0x180, false, 0x780, 0x1FF, true},  // low 7 bits do not matter
        {0x180, false, 0x780, 0x200, false},
        {0x180, false, 0x000, 0x7FF, true},
        {0x1234567, true, 0x1FFFFFFF, 0x1234567, true},
        {0x1234567, true, 0x1FFFFFFF, 0x1234566, false},
        {0x1234500, true, 0x1FFFFF00, 0x12345AB, true},
        {0x1234500, true, 0x1FFFFF00, 0x12344AB, false},
        {0x181, false, 0x000, 0x181 << 18, false}, // an extended frame never meets a standard object
    };
    BusTap tap(bus(), rate1000);
    for (const auto& c : cases) {
        const std::uint32_t stdMask = c.extended ? 0x7FF : c.mask;
        const std::uint32_t extMask = c.extended ? c.mask : 0x1FFFFFFF;
        lpt1.write(0x06, static_cast<std::uint8_t>(stdMask >> 3));
        lpt1.write(0x07, static_cast<std::uint8_t>(stdMask << 5));
        for (int i = 0; i < 4; ++i)
            lpt1.write(static_cast<std::uint8_t>(0x08 + i), static_cast<std::uint8_t>((extMask << 3) >> (24 - 8 * i)));
        lpt1.write(0xF0, 0x55); // message 15 out of the way
        lpt1.configureObject(2, c.objectId, c.extended, false, 8);
        const bool frameExtended = c.frameId > 0x7FF;
        tap.send(dataFrame(c.frameId, {0xC0, 0xDE}, frameExtended));
        settle();
        EXPECT_EQ((mc1(2) & 0x03) == 0x02, c.taken) << std::hex << c.objectId << " " << c.frameId;
        if (c.taken) {
            // The object keeps the identifier that arrived, its length and data.
            const std::uint32_t raw = std::uint32_t(reg(2, 2)) << 24 | std::uint32_t(reg(2, 3)) << 16
                                    | std::uint32_t(reg(2, 4)) << 8 | reg(2, 5);
            EXPECT_EQ(frameExtended ? raw >> 3 : raw >> 21, c.frameId);
            EXPECT_EQ(reg(2, 6) >> 4, 2);
            EXPECT_EQ(reg(2, 7), 0xC0);
        }
    }
}

TEST_F(ControllerTest, LowestMatchingObjectReceivesAndOverrunSetsMessageLost)
{
    BusTap tap(bus(), rate1000);
    lpt1.configureObject(4, 0x200, false, false, 8);
    lpt1.configureObject(3, 0x200, false, false, 8);
    tap.send(dataFrame(0x200, {1}));
    settle();
    EXPECT_EQ(mc1(3), 0x56); // NewDat
    EXPECT_EQ(mc1(4), 0x55);
    tap.send(dataFrame(0x200, {2}));
    settle();
    EXPECT_EQ(mc1(3), 0x5A); // NewDat and MsgLst
    EXPECT_EQ(reg(3, 7), 2);
    lpt1.write(0x31, 0x55);
    tap.send(dataFrame(0x200, {3}));
    settle();
    EXPECT_EQ(mc1(3), 0x56);
}

TEST_F(ControllerTest, MessageFifteenBuffersOneFrameBehindItsRegisters)
{
    BusTap tap(bus(), rate1000);
    lpt1.configureObject(15, 0, false, false, 8, 0x99); // valid, receive interrupt
    for (std::uint8_t i = 1; i <= 3; ++i)
        tap.send(dataFrame(0x300 + i, {i}));
    settle();
    // First frame in the registers, the third overwrote the second in the buffer.
    EXPECT_EQ(reg(15, 7), 1);
    EXPECT_EQ(mc1(15), 0x5A);
    EXPECT_EQ(lpt1.read(0x5F), 2);
    lpt1.write(0xF0, 0xFD);
    lpt1.write(0xF1, 0x55); // release
    EXPECT_EQ(reg(15, 7), 3);
    EXPECT_EQ(mc1(15) & 0x03, 0x02);
    EXPECT_EQ(lpt1.read(0x5F), 2);
    lpt1.write(0xF0, 0xFD);
    lpt1.write(0xF1, 0x55);
    EXPECT_EQ(mc1(15), 0x55);
    EXPECT_EQ(lpt1.read(0x5F), 0);
}

TEST_F(ControllerTest, MessageFifteenUsesItsOwnMaskAndComesLast)
{
    BusTap tap(bus(), rate1000);
    lpt1.configureObject(15, 0x380, false, false, 8);
    lpt1.configureObject(5, 0x381, false, false, 8);
    for (std::uint8_t i = 0x0C; i <= 0x0F; ++i)
        lpt1.write(i, 0xFF); // message 15: every bit must match
    tap.send(dataFrame(0x381, {1}));
    tap.send(dataFrame(0x382, {2}));
    tap.send(dataFrame(0x380, {3}));
    settle();
    EXPECT_EQ(reg(5, 7), 1);
    EXPECT_EQ(reg(15, 7), 3);
    EXPECT_EQ(mc1(15), 0x56);
}

TEST_F(ControllerTest, RemoteFramesBothWays)
{
    BusTap tap(bus(), rate1000);
    lpt1.configureObject(6, 0x123, false, true, 4);
    lpt1.write(0x61, 0x59);
    for (int i = 0; i < 4; ++i)
        lpt1.write(static_cast<std::uint8_t>(0x67 + i), static_cast<std::uint8_t>(0xA0 + i));
    lpt1.write(0x61, 0xF7); // loaded, no transmit request: waits for the remote frame
    settle();
    EXPECT_TRUE(tap.received().empty());
    CanFrame request = dataFrame(0x123, {});
    request.remote = true;
    request.dlc = 4;
    tap.send(request);
    settle();
    ASSERT_EQ(tap.received().size(), 1u);
    EXPECT_EQ(tap.received()[0].frame, dataFrame(0x123, {0xA0, 0xA1, 0xA2, 0xA3}));
    EXPECT_EQ(mc1(6) & 0x30, 0x10); // transmit request done

    // A receive object with a transmit request asks with a remote frame and
    // takes the answer.
    lpt1.configureObject(7, 0x705, false, false, 1);
    lpt1.write(0x71, 0xEF);
    settle();
    ASSERT_EQ(tap.received().size(), 2u);
    EXPECT_TRUE(tap.received()[1].frame.remote);
    EXPECT_EQ(tap.received()[1].frame.id, 0x705u);
    EXPECT_EQ(tap.received()[1].frame.dlc, 1);
    tap.send(dataFrame(0x705, {0x05}));
    settle();
    EXPECT_EQ(mc1(7), 0x56);
    EXPECT_EQ(reg(7, 7), 0x05);
}

TEST_F(ControllerTest, LengthCodesAbove8TravelAsTheyAreWithEightBytes)
{
    BusTap tap(bus(), rate1000);
    lpt1.configureObject(2, 0x1F0, false, false, 8);
    CanFrame in = dataFrame(0x1F0, {1, 2, 3, 4, 5, 6, 7, 8});
    in.dlc = 12;
    tap.send(in);
    settle();
    EXPECT_EQ(reg(2, 6), 0xC0); // length code 12 kept
    EXPECT_EQ(reg(2, 14), 8);

    lpt1.configureObject(3, 0x1F1, false, true, 15);
    lpt1.send(3, {9, 9, 9, 9, 9, 9, 9, 0x99});
    settle();
    ASSERT_EQ(tap.received().size(), 1u);
    EXPECT_EQ(tap.received()[0].frame.dlc, 15);
    EXPECT_EQ(tap.received()[0].frame.data[7], 0x99);
}

TEST_F(ControllerTest, CpuUpdateHoldsTransmissionBack)
{
    BusTap tap(bus(), rate1000);
    lpt1.configureObject(1, 0x201, false, true, 1);
    lpt1.write(0x11, 0xAA); // transmit request together with CPU update
    settle();
    EXPECT_TRUE(tap.received().empty());
    lpt1.write(0x11, 0xF7);
    settle();
    EXPECT_EQ(tap.received().size(), 1u);
}

// Resetting a transmit request stops a frame that has not won the bus; one
// the bus has taken ends anyway, and a request the CPU sets meanwhile for the
// next frame is not taken away by that end.
TEST_F(ControllerTest, ResetTransmitRequestStopsOnlyAFrameNotStarted)
{
    BusTap tap(bus(), rate1000);
    lpt1.configureObject(1, 0x201, false, true, 1);
    bus().hold(true);
    settle();
    lpt1.send(1, {1});
    lpt1.write(0x11, 0xDF);
    EXPECT_EQ(mc1(1) & 0x30, 0x10);
    bus().hold(false);
    settle();
    EXPECT_TRUE(tap.received().empty()) << "never on the bus";

    bus().hold(true);
    settle();
    lpt1.send(1, {2});
    I82527& chip = *world().adapter(0)->chip();
    const auto onTheWire = chip.nextTransmission(); // the bus takes frame 2
    ASSERT_TRUE(onTheWire);
    lpt1.write(0x11, 0xDF);
    lpt1.send(1, {3});
    chip.transmitted(onTheWire->tag, Nanoseconds{0});
    EXPECT_EQ(mc1(1) & 0x30, 0x20) << "frame 3 still to go";
    bus().hold(false);
    settle();
    const auto got = tap.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].frame.data[0], 3);
}

TEST_F(ControllerTest, OkBitsOnlyAtTheMatchingRateAndWithAnAcknowledgingNode)
{
    struct Case {
        double tapRate;
        std::uint8_t statusAfterSend; // TXOK and LEC
        bool tapReceives;
    };
    for (const Case c : {Case{1e6, 0x08, true}, Case{500e3, 0x03, false}, Case{0, 0x03, false}}) {
        lpt1.initialise(0, 4);
        lpt1.configureObject(1, 0x222, false, true, 2);
        BusTap tap(bus(), c.tapRate);
        lpt1.send(1, {1, 2});
        settle();
        EXPECT_EQ(lpt1.read(0x01) & 0x1F, c.statusAfterSend) << c.tapRate;
        EXPECT_EQ(!tap.received().empty(), c.tapReceives) << c.tapRate;
        EXPECT_EQ(mc1(1) & 0x30, c.tapReceives ? 0x10 : 0x20) << c.tapRate; // still pending unless sent

        lpt1.write(0x01, 0x00);
        tap.setBitRate(c.tapRate);
        tap.send(dataFrame(0x333, {9}));
        settle();
        EXPECT_EQ((lpt1.read(0x01) & 0x10) != 0, c.tapReceives) << c.tapRate; // RXOK
    }
}

TEST_F(ControllerTest, UnacknowledgedFrameIsRetransmittedAndTheChipTurnsErrorPassive)
{
    bus().setRecording(true);
    lpt1.configureObject(1, 0x111, false, true, 0);
    lpt1.send(1, {});
    settle();
    EXPECT_EQ(lpt1.read(0x01), 0x43); // Warn, ACK error, no TXOK
    EXPECT_GE(bus().records().size(), 17u);
    EXPECT_EQ(mc1(1) & 0x30, 0x20);

    // A node joins: the frame finally goes out.
    BusTap tap(bus(), rate1000);
    settle();
    ASSERT_EQ(tap.received().size(), 1u);
    EXPECT_EQ(lpt1.read(0x01) & 0x0F, 0x08);
}

TEST_F(ControllerTest, BusOffStopsTheChipUntilTheCpuRestartsIt)
{
    // Two nodes at another rate talk between themselves, so one of them keeps
    // returning to error active and destroys the chip's frame again and again.
    BusTap a(bus(), 500e3), b(bus(), 500e3);
    lpt1.write(0x00, 0x08); // EIE alone: Warn and BOff changes are recorded, the line stays low
    lpt1.configureObject(1, 0x001, false, true, 1);
    lpt1.send(1, {0x55});
    int cycles = 0;
    while (!(lpt1.read(0x00) & 0x01) && cycles < 64) { // the chip sets Init itself at bus-off
        a.send(dataFrame(0x100, {1}));
        settle();
        ++cycles;
    }
    ASSERT_LT(cycles, 64);
    EXPECT_GT(cycles, 8);
    EXPECT_EQ(lpt1.read(0x5F), 1);           // status change interrupt pending
    EXPECT_EQ(lpt1.read(0x01) & 0xC0, 0xC0); // BOff and Warn
    bus().setRecording(true);
    a.send(dataFrame(0x100, {2}));
    settle();
    for (const auto& r : bus().records())
        EXPECT_EQ(r.frame.id, 0x100u); // nothing from the chip while bus-off
    EXPECT_EQ(mc1(1) & 0x30, 0x20);

    // The CPU clears Init: the counters start again and the frame is retried.
    a.setBitRate(rate1000);
    b.setBitRate(rate1000);
    lpt1.write(0x00, 0x08);
    settle();
    EXPECT_EQ(lpt1.read(0x01) & 0xC8, 0x08); // TXOK, neither BOff nor Warn
    EXPECT_EQ(mc1(1) & 0x30, 0x10);
    EXPECT_EQ(b.received().back().frame, dataFrame(0x001, {0x55}));
}

TEST_F(ControllerTest, InterruptRegisterPriorityAndTheLineEdge)
{
    std::atomic<int> edges{0};
    ports::backendAt(0x378)->setInterruptHandler([&] { ++edges; });
    lpt1.initialise(0, 4, 1, 0x06); // IE and SIE
    lpt1.configureObject(15, 0, false, false, 8, 0x99);
    lpt1.configureObject(5, 0x105, false, false, 8, 0x99);
    lpt1.configureObject(3, 0x103, false, false, 8, 0x99);
    BusTap tap(bus(), rate1000);
    tap.send(dataFrame(0x105, {1}));
    tap.send(dataFrame(0x103, {1}));
    tap.send(dataFrame(0x7FF, {1}));
    settle();
    EXPECT_EQ(edges.load(), 1); // the line stayed asserted after the first frame
    EXPECT_EQ(lpt1.status() & 0x40, 0x40);
    EXPECT_TRUE(ports::backendAt(0x378)->interruptAsserted());

    struct Step {
        std::uint8_t clearRegister; // write 0xFD there, or read the status register for 0x01
        std::uint8_t next;
    };
    EXPECT_EQ(lpt1.read(0x5F), 1);
    for (const Step s : {Step{0x01, 2}, Step{0xF0, 5}, Step{0x30, 7}, Step{0x50, 0}}) {
        if (s.clearRegister == 0x01)
            lpt1.read(0x01);
        else
            lpt1.write(s.clearRegister, 0xFD);
        EXPECT_EQ(lpt1.read(0x5F), s.next);
    }
    EXPECT_EQ(lpt1.status() & 0x40, 0);
    EXPECT_FALSE(ports::backendAt(0x378)->interruptAsserted());

    // Next event: a new edge. With the port's interrupt enable off, none.
    tap.send(dataFrame(0x103, {2}));
    settle();
    EXPECT_EQ(edges.load(), 2);
    lpt1.read(0x01);
    lpt1.write(0x30, 0xFD);
    lpt1.control(0x00);
    tap.send(dataFrame(0x103, {3}));
    settle();
    EXPECT_EQ(edges.load(), 2);
    EXPECT_FALSE(ports::backendAt(0x378)->interruptAsserted());
    lpt1.control(0x10); // enabling it with the line up is an edge at the port
    EXPECT_EQ(edges.load(), 3);

    // Without IE the line stays low whatever is pending.
    lpt1.write(0x00, 0x04);
    EXPECT_NE(lpt1.read(0x5F), 0);
    EXPECT_EQ(lpt1.status() & 0x40, 0);
    ports::backendAt(0x378)->setInterruptHandler({});
}

TEST_F(ControllerTest, InterruptHandlerMayUseThePortItself)
{
    std::atomic<int> served{0};
    ports::backendAt(0x378)->setInterruptHandler([&] {
        // What an interrupt routine does: find the source and acknowledge it.
        if (lpt1.read(0x5F) == 3) {
            lpt1.write(0x10, 0xFD);
            lpt1.write(0x11, 0x55);
            ++served;
        }
    });
    lpt1.initialise(0, 4, 1, 0x02);
    lpt1.configureObject(1, 0x100, false, false, 8, 0x99);
    BusTap tap(bus(), rate1000);
    tap.send(dataFrame(0x100, {1}));
    settle();
    EXPECT_EQ(served.load(), 1);
    // Raised from inside a port write: delivered once that write is complete.
    lpt1.write(0x10, 0xFE); // IntPnd set by the CPU
    EXPECT_EQ(served.load(), 2);
    EXPECT_EQ(lpt1.read(0x5F), 0);
    ports::backendAt(0x378)->setInterruptHandler({});
}

} // namespace
} // namespace korvane::sim::test
