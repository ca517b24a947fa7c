// The CAN core driven through device control against the simulated adapter:
// kernel -> driver module -> ports -> adapter -> 82527 -> bus -> test's tap.
#include "access_checker.h"
#include "driver_client.h"

#include "platform/kernel/interrupt_lines.h"
#include "platform/kernel/interrupt_lock.h"
#include "platform/kernel/pool.h"
#include "platform/ports/port_io.h"
#include "sim/bus_tap.h"
#include "sim/parallel_adapter.h"
#include "sim/world.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace korvane;
using namespace korvane::test;
using namespace std::chrono_literals;

namespace {

constexpr const char* kOneAdapter = "[LPT1]\nBase=0x378\nIrq=7\nBackend=sim\n[Bus]\nTiming=fast\n";
constexpr double kBitRate = 500000;

sim::CanFrame frame(std::uint32_t id, std::uint8_t dlc, std::uint8_t first = 0, bool extended = false)
{
    sim::CanFrame f;
    f.id = id;
    f.dlc = dlc;
    f.extended = extended;
    for (int i = 0; i < 8; ++i)
        f.data[i] = static_cast<std::uint8_t>(first + i);
    return f;
}

class SimAdapterTest : public DriverTest {
protected:
    SimAdapterTest() { describe(kOneAdapter); }
    ~SimAdapterTest() override
    {
        kernel::shutdownKernel();
        sim::resetSimulation();
    }

    sim::CanBus& bus() { return sim::world().bus(); }

    DriverClient nt()
    {
        startNtService();
        const auto handle = openNt();
        EXPECT_NE(handle, kernel::kInvalidHandle);
        return DriverClient(handle);
    }

    DriverClient vxd()
    {
        const auto handle = openVxd();
        EXPECT_NE(handle, kernel::kInvalidHandle);
        return DriverClient(handle);
    }

    // Polls a condition that the bus and dispatcher threads make true.
    template <typename Condition>
    static bool eventually(Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(200us);
        }
        return true;
    }

    // Sends a frame and waits until the driver's interrupt routine has taken
    // it from the controller: each frame reaches the driver however busy the
    // host is, as on a bus whose frames take longer than the routine.
    void sendServed(sim::BusTap& tap, const sim::CanFrame& f, std::uint16_t base = 0x378)
    {
        tap.send(f);
        ASSERT_TRUE(bus().waitIdle(5000ms));
        const auto line = ports::backendAt(base);
        ASSERT_TRUE(eventually([&] { return !line->interruptAsserted(); }));
        // Only the routine lowers the line, with the interrupt lock held: once
        // the lock is free again its pass is complete.
        kernel::InterruptsDisabled passDone;
    }

    bool tapGets(sim::BusTap& tap, std::size_t count)
    {
        return eventually([&] { return tap.received().size() >= count; });
    }
};

using SimNodes = SimAdapterTest;
using SimObjects = SimAdapterTest;
using SimInterrupts = SimAdapterTest;

} // namespace

TEST_F(SimNodes, OpenProgramsTheControllerAndCountsReferences)
{
    const DriverClient can = nt();
    tCANnode param{};
    param.base = 0x0055; // the low byte is cleared
    param.intMode = 3;
    param.brp = 0x45;
    param.sjw = 3;
    param.tseg1 = 0x1C;
    param.tseg2 = 0x0F;
    param.spl = 1;
    param.clkDiv = 7;
    ASSERT_EQ(can.openNode(7, param), 0); // node 7 is node 4
    EXPECT_EQ(can.inpReg(0x3F), 0x45);
    EXPECT_EQ(can.inpReg(0x4F), 0xFC);
    EXPECT_EQ(can.inpReg(0x02), 0x60);
    EXPECT_EQ(can.inpReg(0x00), 0x0A);
    tCANnode stored{};
    EXPECT_EQ(can.testNode(4, &stored), 1);
    EXPECT_EQ(stored.base, 0);
    EXPECT_EQ(stored.brp, 5);
    EXPECT_EQ(stored.sjw, 1);
    EXPECT_EQ(stored.tseg1, 0x0C);
    EXPECT_EQ(stored.tseg2, 7);
    EXPECT_EQ(stored.clkDiv, 3);

    EXPECT_EQ(can.openNode(4, node500k(0, 0)), CAN_ERR_NODE_OPEN);
    EXPECT_EQ(can.testNode(4), 2);
    EXPECT_EQ(can.closeNode(4), 0);
    EXPECT_EQ(can.testNode(4), 1);
    EXPECT_EQ(can.closeNode(4), 0);
    EXPECT_EQ(can.testNode(4), 0);
    EXPECT_EQ(can.closeNode(4), CAN_ERR_NODE_NOT_OPEN);
    EXPECT_EQ(can.inpReg(0x00) & 0x01, 0x01); // back in initialisation

    ASSERT_EQ(can.openNode(0, node500k(0, 0)), 0); // node 0 is node 1
    EXPECT_EQ(can.testNode(1), 1);
    EXPECT_EQ(can.inpReg(0x00), 0x00);
}

TEST_F(SimNodes, OperationsOnAClosedNode)
{
    const DriverClient can = nt();
    tCANnodeStat stat{};
    tCANmask mask{};
    EXPECT_EQ(can.word(IOCTL_CAN_RESTART_NODE, 1), CAN_ERR_NODE_NOT_OPEN);
    EXPECT_EQ(can.statusNode(1, stat), CAN_ERR_NODE_NOT_OPEN);
    EXPECT_EQ(can.putMask(1, mask), CAN_ERR_NODE_NOT_OPEN);
    EXPECT_EQ(can.getMask(1, mask), CAN_ERR_NODE_NOT_OPEN);
    EXPECT_EQ(can.pair(IOCTL_CAN_TIMEOUT_NODE, 1, 1000), CAN_ERR_NODE_NOT_OPEN);
    EXPECT_EQ(can.openObj(1, object(0x100, false)), CAN_ERR_NODE_NOT_OPEN);
    EXPECT_EQ(can.level(1), CAN_ERR_NODE_NOT_OPEN);
}

TEST_F(SimNodes, MasksTravelShiftedIntoTheirRegisters)
{
    const DriverClient can = nt();
    ASSERT_EQ(can.openNode(1, node500k(0, 0)), 0);
    tCANmask mask{};
    mask.stdMask = 0x7FF;
    mask.extMask = 0x1FFFFFFF;
    mask.msg15Mask = 0x12345;
    EXPECT_EQ(can.putMask(1, mask), 0);
    EXPECT_EQ(can.inpReg(0x06), 0xFF);
    EXPECT_EQ(can.inpReg(0x07), 0xE0);
    EXPECT_EQ(can.inpReg(0x0B), 0xF8);
    tCANmask back{};
    back.reserved[0] = 0x5A;
    EXPECT_EQ(can.getMask(1, back), 0);
    EXPECT_EQ(back.stdMask, 0x7FF);
    EXPECT_EQ(back.extMask, 0x1FFFFFFFu);
    EXPECT_EQ(back.msg15Mask, 0x12345u);
    EXPECT_EQ(back.reserved[0], 0x5A); // not written: comes back as sent
}

TEST_F(SimNodes, ControllerFaultsFailTheOpenAndLeaveNothing)
{
    struct Case {
        const char* fault;
        std::int16_t result;
    };
    const Case cases[] = {{"stuck-reset", CAN_ERR_RESET_TIMEOUT}, {"bad-control-readback", CAN_ERR_NO_CONTROLLER}};
    for (const auto& c : cases) {
        kernel::shutdownKernel();
        sim::resetSimulation();
        describe(std::string("[LPT1]\nBase=0x378\nIrq=7\nBackend=sim\nFault=") + c.fault + "\n[Bus]\nTiming=fast\n");
        platform::useVirtualClock(1s, true); // the reset wait sleeps on the virtual clock
        const DriverClient can = nt();
        const std::size_t held = kernel::allocationsHeld();
        EXPECT_EQ(can.openNode(1, node500k(0, 1)), c.result) << c.fault;
        EXPECT_EQ(can.testNode(1), 0) << c.fault;
        EXPECT_EQ(kernel::allocationsHeld(), held) << c.fault;
        EXPECT_FALSE(kernel::interruptLineConnected(7)) << c.fault;
        platform::useRealClock();
    }
}

TEST_F(SimObjects, ObjectResultCodes)
{
    const DriverClient can = nt();
    ASSERT_EQ(can.openNode(1, node500k(0, 0)), 0);
    struct Case {
        const char* what;
        std::int16_t handle;
        tCANobj param;
        std::int16_t result;
    };
    const Case cases[] = {
        {"transmit on message 15", 15, object(0x10, true), CAN_ERR_NOT_TRANSMIT},
        {"request mode on message 15 first", 15, object(0x10, true, 8, 0, 1), CAN_ERR_MSG15_REQUEST},
        {"node 2 is closed", 16, object(0x10, false), CAN_ERR_NODE_NOT_OPEN},
        {"receive object", 1, object(0x10, false), 0},
        {"opened twice", 1, object(0x10, false), CAN_ERR_OBJ_OPEN},
        {"transmit object", 2, object(0x20, true), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(can.openObj(c.handle, c.param), c.result) << c.what;

    std::array<std::uint8_t, 8> data{};
    tCANmsg msg{};
    EXPECT_EQ(can.getObj(2, data), CAN_ERR_NOT_RECEIVE);
    EXPECT_EQ(can.getMsg(2, msg), CAN_ERR_NOT_RECEIVE);
    EXPECT_EQ(can.putObj(1, data), CAN_ERR_NOT_TRANSMIT);
    EXPECT_EQ(can.putMsg(1, msg), CAN_ERR_NOT_TRANSMIT);
    EXPECT_EQ(can.getObj(3, data), CAN_ERR_OBJ_NOT_OPEN);
    EXPECT_EQ(can.setObjId(3, 0x55), CAN_ERR_NO_OBJ_PARAM);
    EXPECT_EQ(can.rqstObj(15, 1), CAN_ERR_OBJ_NOT_OPEN);
    ASSERT_EQ(can.openObj(15, object(0, false)), 0);
    EXPECT_EQ(can.rqstObj(15, 1), CAN_ERR_MSG15_REQUEST);
    EXPECT_EQ(can.testObj(3), 0);
    EXPECT_EQ(can.testObj(1), 1);
    // Handles clamp: 0 and negatives address object 1, above 60 object 60.
    EXPECT_EQ(can.testObj(0), 1);
    EXPECT_EQ(can.testObj(-5), 1);
    EXPECT_EQ(can.testObj(75), CAN_ERR_NODE_NOT_OPEN);
    EXPECT_EQ(can.closeObj(1), 0);
    EXPECT_EQ(can.closeObj(1), CAN_ERR_OBJ_NOT_OPEN);
}

TEST_F(SimObjects, StoredParametersAreClampedButTheEchoIsAsSent)
{
    const DriverClient can = nt();
    ASSERT_EQ(can.openNode(1, node500k(0, 0)), 0);
    tCANobj param = object(0xFFFF, false, 12, 9000);
    param.reserved = 77;
    const Exchange open = exchange(can.handle(), IOCTL_CAN_OPEN_OBJ, tCANobjIo{-1, 0, param});
    EXPECT_EQ(open.result(), 0);
    EXPECT_EQ(open.bytes, 20u);
    const tCANobj echoed = open.as<tCANobjIo>().obj;
    EXPECT_EQ(std::memcmp(&echoed, &param, sizeof param), 0);
    EXPECT_EQ(can.inpReg(0x10), 0x55); // configured only: not valid

    tCANobj stored{};
    EXPECT_EQ(can.testObj(1, &stored), 1);
    EXPECT_EQ(stored.id, 0x7FFu);
    EXPECT_EQ(stored.length, 8);
    EXPECT_EQ(stored.fifoMode, 0); // polled node
    EXPECT_EQ(stored.fifoDepth, 4500);
    EXPECT_EQ(stored.reserved, 0);

    tCANobj shallow = object(0x1, false, 8, 0);
    shallow.fifoMode = 1;
    ASSERT_EQ(can.openObj(2, shallow), 0);
    EXPECT_EQ(can.testObj(2, &stored), 1);
    EXPECT_EQ(stored.fifoDepth, 1);

    // A negative handle to SetCANobjID leaves the object stopped.
    EXPECT_EQ(can.setObjId(-2, 0x123), 0);
    EXPECT_EQ(can.inpReg(0x20), 0x55);
    EXPECT_EQ(can.setObjId(2, 0x123), 0);
    EXPECT_EQ(can.inpReg(0x20), 0x95);
    EXPECT_EQ(can.inpReg(0x22), 0x24); // 0x123 << 21, most significant byte first
    EXPECT_EQ(can.inpReg(0x23), 0x60);
}

TEST_F(SimObjects, PolledTransmitPutsFramesOnTheBus)
{
    const DriverClient can = nt();
    sim::BusTap tap(bus(), kBitRate);
    ASSERT_EQ(can.openNode(1, node500k(0, 0)), 0);
    ASSERT_EQ(can.openObj(2, object(0x123, true, 2, 0, 1)), 0);
    ASSERT_EQ(can.openObj(3, object(0, true, 8, 0, 1)), 0);

    std::array<std::uint8_t, 8> data{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(can.putObj(2, data), 1);
    ASSERT_TRUE(tapGets(tap, 1));

    tCANmsg msg{};
    msg.id = 0x100;
    msg.extended = 1;
    msg.length = 12; // more than 8 is sent as 8, never past the data
    for (int i = 0; i < 8; ++i)
        msg.data[i] = static_cast<std::uint8_t>(0xA0 + i);
    const Exchange put = exchange(can.handle(), IOCTL_CAN_PUT_MSG, tCANmsgIo{3, 0, msg});
    EXPECT_EQ(put.result(), 1);
    EXPECT_EQ(put.as<tCANmsgIo>().msg.length, 12); // the echo is the message as sent
    ASSERT_TRUE(tapGets(tap, 2));

    const auto got = tap.received();
    EXPECT_EQ(got[0].frame.id, 0x123u);
    EXPECT_FALSE(got[0].frame.extended);
    EXPECT_EQ(got[0].frame.dlc, 2);
    EXPECT_EQ(got[0].frame.data[1], 2);
    EXPECT_EQ(got[1].frame.id, 0x100u);
    EXPECT_TRUE(got[1].frame.extended);
    EXPECT_EQ(got[1].frame.dlc, 8);
    EXPECT_EQ(got[1].frame.data[7], 0xA7);
    EXPECT_EQ(can.inpReg(0x3F), 0x00); // the bit timing was not touched
}

TEST_F(SimObjects, PolledTransmitQueuedWhileBusyGoesOutOnTheNextWrite)
{
    const DriverClient can = nt();
    sim::BusTap tap(bus(), kBitRate);
    ASSERT_EQ(can.openNode(1, node500k(0, 0)), 0);
    ASSERT_EQ(can.openObj(2, object(0x222, true, 1, 0, 1)), 0);
    // An attempt that began before the hold may still take a frame offered
    // now: the frames are counted only once it has ended.
    bus().hold(true);
    ASSERT_TRUE(bus().waitIdle());
    EXPECT_EQ(can.putObj(2, {1}), 1); // loaded: the object is now busy
    EXPECT_EQ(can.putObj(2, {2}), 1); // queued behind it
    EXPECT_EQ(can.putObj(2, {3}), 0); // the one entry is taken
    bus().hold(false);
    ASSERT_TRUE(tapGets(tap, 1));
    ASSERT_TRUE(bus().waitIdle(5000ms));
    // The object is free again, but its one entry still holds frame 2: the
    // write refuses its own frame and sends the queued one.
    EXPECT_EQ(can.putObj(2, {4}), 0);
    ASSERT_TRUE(tapGets(tap, 2));
    ASSERT_TRUE(bus().waitIdle(5000ms));
    EXPECT_EQ(can.level(2), 0);
    EXPECT_EQ(can.putObj(2, {5}), 1);
    ASSERT_TRUE(tapGets(tap, 3));
    ASSERT_TRUE(bus().waitIdle(5000ms));
    const auto got = tap.received();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].frame.data[0], 1);
    EXPECT_EQ(got[1].frame.data[0], 2);
    EXPECT_EQ(got[2].frame.data[0], 5);
}

TEST_F(SimObjects, PolledSendIsOneTransmitStep)
{
    const DriverClient can = nt();
    sim::BusTap tap(bus(), kBitRate);
    ASSERT_EQ(can.openNode(1, node500k(0, 0)), 0);
    ASSERT_EQ(can.openObj(3, object(0x203, true, 8, 0, 1)), 0);
    ASSERT_EQ(can.putObj(3, {1, 2, 3, 4, 5, 6, 7, 8}), 1);
    ASSERT_TRUE(tapGets(tap, 1));
    ASSERT_TRUE(bus().waitIdle(5000ms));

    // What one register write and one register read cost on this adapter.
    const auto checker = AccessChecker::install(0x378);
    can.outReg(0xE7, can.inpReg(0xE7)); // a data byte of the unused message 14
    const std::uint64_t readAndWrite = checker->accesses();
    checker->resetCounts();
    can.inpReg(0xE7);
    const std::uint64_t read = checker->accesses();
    const std::uint64_t write = readAndWrite - read;
    checker->resetCounts();

    // A frame that differs in one data byte: clear the pending interrupt, look
    // at the transmit request, begin the update, the byte, end the update.
    ASSERT_EQ(can.putObj(3, {9, 2, 3, 4, 5, 6, 7, 8}), 1);
    EXPECT_EQ(checker->accesses(), 4 * write + read);
    ASSERT_TRUE(tapGets(tap, 2));
    EXPECT_EQ(tap.received()[1].frame.data[0], 9);
}

TEST_F(SimObjects, PolledReceiveDeliversFramesWithTheirTime)
{
    const DriverClient can = nt();
    sim::BusTap tap(bus(), kBitRate);
    ASSERT_EQ(can.openNode(1, node500k(0, 0)), 0);
    ASSERT_EQ(can.openObj(9, object(0x181, false, 2)), 0);
    // Message 15 takes the extended frames the others do not.
    ASSERT_EQ(can.openObj(15, object(0, false, 8, 0, 0, true)), 0);
    tap.send(frame(0x181, 8, 0x10));
    tap.send(frame(0x100, 2, 0x40, true));
    ASSERT_TRUE(bus().waitIdle(5000ms));

    platform::useVirtualClock(12345ms);
    std::array<std::uint8_t, 8> data{};
    data.fill(0xCC);
    EXPECT_EQ(can.getObj(9, data), 1);
    EXPECT_EQ(data[0], 0x10);
    EXPECT_EQ(data[1], 0x11);
    EXPECT_EQ(data[2], 0xCC); // only the object's two configured bytes
    data.fill(0x3C);
    EXPECT_EQ(can.getObj(9, data), 0);
    EXPECT_EQ(data, (std::array<std::uint8_t, 8>{0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C})); // as sent

    tCANmsg msg{};
    EXPECT_EQ(can.getMsg(15, msg), 1);
    EXPECT_EQ(msg.id, 0x100u);
    EXPECT_EQ(msg.extended, 4);
    EXPECT_EQ(msg.length, 2);
    EXPECT_EQ(msg.data[1], 0x41);
    EXPECT_NEAR(msg.timeStamp, 123450u, 1); // BTICKS: 0.1 ms, through the performance counter
    platform::useRealClock();
}

TEST_F(SimObjects, EmptyPolledReadWithRequestModeSendsOneRemoteFrame)
{
    const DriverClient can = nt();
    sim::BusTap tap(bus(), kBitRate);
    ASSERT_EQ(can.openNode(1, node500k(0, 0)), 0);
    ASSERT_EQ(can.openObj(8, object(0x701, false, 1, 0, 1)), 0);
    bus().hold(true);
    ASSERT_TRUE(bus().waitIdle());
    std::array<std::uint8_t, 8> data{};
    EXPECT_EQ(can.getObj(8, data), 0);
    EXPECT_EQ(can.getObj(8, data), 0); // still pending: no second request
    bus().hold(false);
    ASSERT_TRUE(tapGets(tap, 1));
    ASSERT_TRUE(bus().waitIdle(5000ms));
    const auto got = tap.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].frame.remote);
    EXPECT_EQ(got[0].frame.id, 0x701u);
}

TEST_F(SimObjects, SetObjectIdDiscardsHeldFrames)
{
    const DriverClient can = nt();
    sim::BusTap tap(bus(), kBitRate);
    ASSERT_EQ(can.openNode(1, node500k(0, 1)), 0);
    ASSERT_EQ(can.openObj(1, object(0x300, false, 8, 10)), 0);
    sendServed(tap, frame(0x300, 8));
    sendServed(tap, frame(0x300, 8));
    EXPECT_EQ(can.level(1), 2);
    EXPECT_EQ(can.setObjId(1, 0x301), 0);
    EXPECT_EQ(can.level(1), 0);
    sendServed(tap, frame(0x301, 8, 7));
    EXPECT_EQ(can.level(1), 1);
    EXPECT_EQ(can.word(IOCTL_CAN_CLEAR_FIFO, 1), 0);
    EXPECT_EQ(can.level(1), 0);
}

TEST_F(SimInterrupts, ReceiveFifoKeepsOrderAndReportsOverflow)
{
    const DriverClient can = nt();
    sim::BusTap tap(bus(), kBitRate);
    ASSERT_EQ(can.openNode(1, node500k(0, 1)), 0);
    EXPECT_TRUE(kernel::interruptLineConnected(7));
    ASSERT_EQ(can.openObj(1, object(0x7FF, false, 8, 3)), 0);
    for (std::uint8_t i = 0; i < 5; ++i)
        sendServed(tap, frame(0x7FF, 8, static_cast<std::uint8_t>(i * 16)));
    EXPECT_EQ(can.level(1), 3);
    tCANobjStat objStat{};
    EXPECT_EQ(can.statusObj(1, objStat), 0);
    EXPECT_EQ(objStat.overflow, 1);
    EXPECT_EQ(objStat.lost, 0);
    EXPECT_EQ(objStat.freeEntries, 0);
    tCANnodeStat nodeStat{};
    EXPECT_EQ(can.statusNode(1, nodeStat), 0);
    EXPECT_EQ(nodeStat.overflowMask, 1 << 1);
    nodeStat = {};
    EXPECT_EQ(can.statusNode(1, nodeStat), 0);
    EXPECT_EQ(nodeStat.overflowMask, 0); // reported once

    for (std::uint8_t i = 0; i < 3; ++i) {
        tCANmsg msg{};
        EXPECT_EQ(can.getMsg(1, msg), 3 - i);
        EXPECT_EQ(msg.data[0], i * 16);
    }
    tCANmsg msg{};
    EXPECT_EQ(can.getMsg(1, msg), 0);
}

// Stands between the routing and the adapter and lets one frame arrive at the
// controller while the routine reads the first data byte of message 1.
class FrameDuringRead : public ports::PortBackend {
public:
    FrameDuringRead(std::shared_ptr<ports::PortBackend> inner, sim::I82527& chip, sim::CanFrame arriving)
        : inner_(std::move(inner)), chip_(chip), arriving_(arriving)
    {
    }
    std::uint8_t read(Register reg) override { return inner_->read(reg); }
    void write(Register reg, std::uint8_t value) override
    {
        inner_->write(reg, value);
        if (reg == Data)
            data_ = value;
        constexpr std::uint8_t kAddressStrobe = 0x18, kMessage1FirstData = 0x17;
        if (reg == Control && value == kAddressStrobe && data_ == kMessage1FirstData && !arrived_.exchange(true))
            chip_.received(arriving_, {});
    }
    void setInterruptHandler(std::function<void()> onEdge) override { inner_->setInterruptHandler(std::move(onEdge)); }
    bool interruptAsserted() const override { return inner_->interruptAsserted(); }

private:
    std::shared_ptr<ports::PortBackend> inner_;
    sim::I82527& chip_;
    const sim::CanFrame arriving_;
    std::uint8_t data_ = 0;
    std::atomic<bool> arrived_{false};
};

TEST_F(SimInterrupts, FrameReplacedWhileBeingReadCountsAsLost)
{
    const DriverClient can = nt();
    sim::BusTap tap(bus(), kBitRate);
    ASSERT_EQ(can.openNode(1, node500k(0, 1)), 0);
    ASSERT_EQ(can.openObj(1, object(0x7FF, false, 8, 3)), 0);
    const auto adapter = ports::backendAt(0x378);
    ports::attachBackend(0x378, std::make_shared<FrameDuringRead>(adapter, *sim::world().adapter(0)->chip(),
                                                                  frame(0x7FF, 8, 0x80)));
    sendServed(tap, frame(0x7FF, 8, 0x10));
    ports::attachBackend(0x378, adapter);

    // The routine keeps the newer frame whole; the one it was reading is gone.
    ASSERT_EQ(can.level(1), 1);
    tCANmsg msg{};
    EXPECT_EQ(can.getMsg(1, msg), 1);
    EXPECT_EQ(msg.data[0], 0x80);
    EXPECT_EQ(msg.data[7], 0x87);
    tCANobjStat objStat{};
    EXPECT_EQ(can.statusObj(1, objStat), 0);
    EXPECT_EQ(objStat.lost, 1);
    EXPECT_EQ(objStat.overflow, 0);
}

TEST_F(SimInterrupts, TransmitFifoDrainsThroughTheInterrupt)
{
    const DriverClient can = nt();
    sim::BusTap tap(bus(), kBitRate);
    ASSERT_EQ(can.openNode(1, node500k(0, 1)), 0);
    ASSERT_EQ(can.openObj(5, object(0x405, true, 8, 20, 1)), 0);
    for (std::uint8_t i = 0; i < 12; ++i)
        EXPECT_GT(can.putObj(5, {i}), 0);
    ASSERT_TRUE(tapGets(tap, 12));
    const auto got = tap.received();
    for (std::uint8_t i = 0; i < 12; ++i)
        EXPECT_EQ(got[i].frame.data[0], i);
    ASSERT_TRUE(eventually([&] { return can.level(5) == 0; }));
}

TEST_F(SimInterrupts, UnservedMessageInterruptIsAcknowledged)
{
    const DriverClient can = nt();
    sim::BusTap tap(bus(), kBitRate);
    ASSERT_EQ(can.openNode(1, node500k(0, 1)), 0);
    ASSERT_EQ(can.openObj(1, object(0x100, false, 8, 10)), 0);
    // Message 4 made valid with a receive interrupt behind the core's back.
    can.outReg(0x40, 0x55);
    can.outReg(0x41, 0x55);
    can.outReg(0x42, 0x40); // 0x200 << 21
    can.outReg(0x43, 0x00);
    can.outReg(0x46, 0x80);
    can.outReg(0x40, 0x99);
    sendServed(tap, frame(0x200, 8)); // returns only once the line is low again
    sendServed(tap, frame(0x100, 8, 1));
    // The object the core serves still gets its frame: the line did not stick.
    EXPECT_EQ(can.level(1), 1);
    EXPECT_EQ(can.inpReg(0x40) & 0x03, 0x01); // interrupt pending reset
}

TEST_F(SimInterrupts, NtConnectsPerAdapterAndFailsWithoutAnInterrupt)
{
    describe("[LPT1]\nBase=0x378\nIrq=7\nBackend=sim\n[LPT2]\nBase=0x278\nIrq=0\nBackend=sim\n[Bus]\nTiming=fast\n");
    const DriverClient can = nt();
    const std::size_t held = kernel::allocationsHeld();
    EXPECT_EQ(can.openNode(2, node500k(1, 1)), CAN_ERR_NO_INTERRUPT);
    EXPECT_EQ(can.testNode(2), 0);
    EXPECT_EQ(kernel::allocationsHeld(), held);
    EXPECT_EQ(can.openNode(2, node500k(1, 0)), 0); // a polled node works

    EXPECT_EQ(can.openNode(1, node500k(0, 1)), 0);
    EXPECT_TRUE(kernel::interruptLineConnected(7));
    EXPECT_EQ(can.closeNode(2), 0);
    EXPECT_TRUE(kernel::interruptLineConnected(7));
    EXPECT_EQ(can.closeNode(1), 0);
    EXPECT_FALSE(kernel::interruptLineConnected(7));
}

TEST_F(SimInterrupts, ClosingTheHandleClosesEverything)
{
    const DriverClient can = nt();
    const std::size_t held = kernel::allocationsHeld();
    ASSERT_EQ(can.openNode(1, node500k(0, 1)), 0);
    ASSERT_EQ(can.openObj(1, object(0x100, false, 8, 100)), 0);
    ASSERT_EQ(can.openObj(2, object(0x101, true, 8, 100, 1)), 0);
    EXPECT_TRUE(kernel::interruptLineConnected(7));
    kernel::closeHandle(can.handle());
    EXPECT_FALSE(kernel::interruptLineConnected(7));
    EXPECT_EQ(kernel::allocationsHeld(), held - 1); // the state record too
    // The controller was put back into initialisation and the adapter reset.
    const DriverClient again(openNt());
    EXPECT_EQ(again.inpReg(0x00) & 0x01, 0x01);
}

TEST_F(SimInterrupts, VxdServesInterruptsOnlyAfterTheRequest)
{
    const DriverClient can = vxd();
    sim::BusTap tap(bus(), kBitRate);
    ASSERT_EQ(can.openNode(1, node500k(0, 1)), 0);
    EXPECT_EQ(can.inpReg(0x00), 0x02); // started at once
    EXPECT_FALSE(kernel::interruptLineConnected(7));
    ASSERT_EQ(can.openObj(1, object(0x100, false, 8, 10)), 0);
    tap.send(frame(0x100, 8));
    ASSERT_TRUE(bus().waitIdle(5000ms));
    EXPECT_EQ(can.level(1), 0);
    EXPECT_EQ(can.interrupt(7), 0u);
    // The line was already asserted: the frame waiting in the controller comes in.
    ASSERT_TRUE(eventually([&] { return can.level(1) == 1; }));
    sendServed(tap, frame(0x100, 8));
    EXPECT_EQ(can.level(1), 2);
    EXPECT_EQ(can.closeNode(1), 0);
    EXPECT_TRUE(kernel::interruptLineConnected(7)); // the 9x build leaves it installed
    EXPECT_EQ(can.interrupt(0), 0u);
    EXPECT_FALSE(kernel::interruptLineConnected(7));
}

TEST_F(SimInterrupts, NodeLoopServesNodeFourBeforeNodeOne)
{
    describe("[LPT1]\nBase=0x378\nIrq=7\nBackend=sim\n[LPT2]\nBase=0x278\nIrq=7\nBackend=sim\n[Bus]\nTiming=fast\n");
    const DriverClient can = vxd();
    sim::BusTap tap(bus(), kBitRate);
    ASSERT_EQ(can.openNode(1, node500k(0, 1)), 0);
    ASSERT_EQ(can.openNode(4, node500k(1, 1)), 0);
    ASSERT_EQ(can.openObj(1, object(0x100, false, 8, 10)), 0);
    ASSERT_EQ(can.openObj(46, object(0x100, false, 8, 10)), 0);
    tap.send(frame(0x100, 8)); // both controllers take it
    ASSERT_TRUE(bus().waitIdle(5000ms));
    const auto first = AccessChecker::install(0x378);
    const auto second = AccessChecker::install(0x278);
    platform::useVirtualClock(2s);
    EXPECT_EQ(can.interrupt(7), 0u); // the one pass that follows serves both
    ASSERT_TRUE(eventually([&] { return can.level(1) == 1 && can.level(46) == 1; }));
    EXPECT_LT(second->firstAccess(), first->firstAccess()); // node 4's adapter first
    tCANmsg one{}, four{};
    EXPECT_EQ(can.getMsg(1, one), 1);
    EXPECT_EQ(can.getMsg(46, four), 1);
    EXPECT_EQ(one.timeStamp, 20000u); // the pass's time, in steps of 10 on the 9x build
    EXPECT_EQ(four.timeStamp, 20000u);
    platform::useRealClock();
}

TEST_F(SimNodes, OutOfMemoryFailsTheOpenAndLeavesNothing)
{
    const DriverClient can = nt();
    struct Case {
        const char* what;
        int successes; // allocations that still succeed
        bool object;
        std::int16_t result;
    };
    const Case cases[] = {
        {"node record", 0, false, CAN_ERR_NODE_MEMORY},
        {"object record", 0, true, CAN_ERR_OBJ_MEMORY},
        {"object FIFO", 1, true, CAN_ERR_FIFO_MEMORY},
    };
    for (const auto& c : cases) {
        if (c.object) {
            ASSERT_EQ(can.openNode(1, node500k(0, 0)), 0);
        }
        const std::size_t held = kernel::allocationsHeld();
        kernel::failAllocationsAfter(c.successes);
        const std::int16_t result = c.object ? can.openObj(2, object(0x10, false, 8)) : can.openNode(1, node500k(0, 0));
        kernel::failAllocationsAfter(-1);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(kernel::allocationsHeld(), held) << c.what;
        EXPECT_EQ(can.testObj(2), c.object ? 0 : CAN_ERR_NODE_NOT_OPEN) << c.what;
        if (c.object) {
            EXPECT_EQ(can.closeNode(1), 0);
        }
    }
}

TEST_F(SimNodes, TimeOutsAndReportedFlags)
{
    const DriverClient can = vxd(); // BTICKS from the system time: exact on the virtual clock
    sim::BusTap tap(bus(), kBitRate);
    platform::useVirtualClock(10s);
    ASSERT_EQ(can.openNode(1, node500k(0, 1)), 0);
    ASSERT_EQ(can.interrupt(7), 0u);
    ASSERT_EQ(can.openObj(1, object(0x100, false, 8, 10)), 0);
    EXPECT_EQ(can.pair(IOCTL_CAN_TIMEOUT_NODE, 1, 1000), 0); // 1000 * 10 / 55 + 1 = 182 ticks
    EXPECT_EQ(can.pair(IOCTL_CAN_TIMEOUT_OBJ, 1, 1000), 0);
    sendServed(tap, frame(0x100, 8));

    struct Step {
        std::chrono::milliseconds advance;
        std::int16_t timeout;
    };
    // 18.2 ms may pass; at 18.3 ms the time-out has run out, and is reported once.
    const Step steps[] = {{18ms, 0}, {1ms, 1}, {10ms, 0}};
    for (const auto& step : steps) {
        platform::advanceVirtualClock(step.advance);
        tCANnodeStat node{};
        tCANobjStat obj{};
        EXPECT_EQ(can.statusNode(1, node), 0);
        EXPECT_EQ(can.statusObj(1, obj), 0);
        EXPECT_EQ(node.timeout, step.timeout) << step.advance.count();
        EXPECT_EQ(obj.timeout, step.timeout) << step.advance.count();
    }

    // A field the caller fills keeps its value; the driver's flag is dropped.
    tCANnodeStat held{};
    held.lostMask = 5;
    EXPECT_EQ(can.statusNode(1, held), 0);
    EXPECT_EQ(held.lostMask, 5);
    EXPECT_EQ(can.pair(IOCTL_CAN_TIMEOUT_NODE, 1, 0), 0); // switched off
    platform::advanceVirtualClock(1s);
    tCANnodeStat off{};
    EXPECT_EQ(can.statusNode(1, off), 0);
    EXPECT_EQ(off.timeout, 0);
    platform::useRealClock();
}

TEST_F(SimInterrupts, BusyTransmitObjectQueuesUntilItsFifoIsFull)
{
    const DriverClient can = nt();
    sim::BusTap tap(bus(), kBitRate);
    ASSERT_EQ(can.openNode(1, node500k(0, 1)), 0);
    ASSERT_EQ(can.openObj(4, object(0x304, true, 1, 3, 1)), 0);
    bus().hold(true);
    ASSERT_TRUE(bus().waitIdle());
    EXPECT_EQ(can.putObj(4, {0}), 3); // loaded at once: the object now has its request pending
    for (std::int16_t expected : {3, 2, 1, 0})
        EXPECT_EQ(can.putObj(4, {static_cast<std::uint8_t>(4 - expected)}), expected);
    EXPECT_EQ(can.level(4), 3);
    bus().hold(false);
    ASSERT_TRUE(tapGets(tap, 4)); // the transmit interrupts drain the FIFO
    const auto got = tap.received();
    for (std::uint8_t i = 0; i < 4; ++i)
        EXPECT_EQ(got[i].frame.data[0], i);
    ASSERT_TRUE(eventually([&] { return can.level(4) == 0; }));
}

// A frame taken back before the bus carried it never reaches the bus, whether
// it waited in the controller or in the FIFO; a frame left queued goes out as
// the transmission ahead ends, with no further write.
TEST_F(SimInterrupts, TakenBackFramesNeverReachTheBus)
{
    const DriverClient can = nt();
    sim::BusTap tap(bus(), kBitRate);
    ASSERT_EQ(can.openNode(1, node500k(0, 1)), 0);
    ASSERT_EQ(can.openObj(2, object(0x601, true, 8, 0, 1)), 0); // polled, one entry
    ASSERT_EQ(can.openObj(3, object(0x581, false)), 0);
    const auto msg = [](std::uint8_t first) {
        tCANmsg m{};
        m.id = 0x601;
        m.length = 8;
        m.data[0] = first;
        return m;
    };
    EXPECT_EQ(can.cancelMsg(3, msg(1)), CAN_ERR_NOT_TRANSMIT);

    bus().hold(true);
    ASSERT_TRUE(bus().waitIdle());
    EXPECT_EQ(can.putMsg(2, msg(1)), 1); // loaded: its transmit request is pending
    EXPECT_EQ(can.putMsg(2, msg(2)), 1); // queued behind it
    EXPECT_EQ(can.cancelMsg(2, msg(7)), 0) << "never given";
    EXPECT_EQ(can.cancelMsg(2, msg(1)), 1) << "the controller's request";
    // The queued frame waits as long as the cancelled one could still be on
    // the wire, then takes the controller by itself.
    ASSERT_TRUE(eventually([&] { return can.level(2) == 0; })) << "the queued frame took the controller";
    EXPECT_EQ(can.putMsg(2, msg(3)), 1);
    EXPECT_EQ(can.cancelMsg(2, msg(3)), 1) << "withdrawn from the FIFO";
    EXPECT_EQ(can.level(2), 0);
    EXPECT_EQ(can.putMsg(2, msg(4)), 1);
    bus().hold(false);
    ASSERT_TRUE(tapGets(tap, 2));
    ASSERT_TRUE(bus().waitIdle(5000ms));
    const auto got = tap.received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].frame.data[0], 2);
    EXPECT_EQ(got[1].frame.data[0], 4);
    EXPECT_EQ(can.cancelMsg(2, msg(4)), 0) << "carried: nothing to take back";
}

namespace {

// A tap that the bus asks after the adapter's chip in every arbitration (it
// attaches once the chip is there): an action it runs when next asked finds
// the chip's frame already taken into that arbitration, so a frame the chip
// offered then is on the wire while the action runs.
class LateArbiter : public sim::BusTap {
public:
    LateArbiter(sim::CanBus& bus, double bitRate)
        : BusTap(bus, bitRate, Unattached{})
    {
        attach();
    }
    ~LateArbiter() override { detach(); }

    void atNextArbitration(std::function<void()> action)
    {
        std::lock_guard lock(mutex_);
        action_ = std::move(action);
    }

    std::optional<sim::OutgoingFrame> nextTransmission() override
    {
        std::function<void()> action;
        {
            std::lock_guard lock(mutex_);
            action = std::exchange(action_, {});
        }
        if (action)
            action();
        return BusTap::nextTransmission();
    }

private:
    std::mutex mutex_;
    std::function<void()> action_;
};

enum class FrontEnd { Nt, Vxd };

class CancelHold : public SimAdapterTest, public ::testing::WithParamInterface<FrontEnd> {
protected:
    DriverClient open() { return GetParam() == FrontEnd::Nt ? nt() : vxd(); }

    // An interrupt-mode node on the 9x build needs its interrupt installed.
    static void openNode(const DriverClient& can, std::int16_t intMode)
    {
        ASSERT_EQ(can.openNode(1, node500k(0, intMode)), 0);
        if (intMode != 0 && GetParam() == FrontEnd::Vxd) {
            ASSERT_EQ(can.interrupt(7), 0u);
        }
    }

    // Whatever the bus, the interrupt routine and the driver's timer have to
    // do at the present time of the virtual clock is done: each may hand work
    // to the next, so until a round moved no frame.
    void settle()
    {
        for (;;) {
            const std::uint64_t before = bus().transferCount();
            ASSERT_TRUE(bus().waitIdle(5000ms));
            ASSERT_TRUE(kernel::waitInterruptLinesIdle());
            if (bus().transferCount() == before)
                return;
        }
    }

    static tCANmsg message(std::uint8_t first)
    {
        tCANmsg m{};
        m.id = 0x601;
        m.length = 8;
        m.data[0] = first;
        return m;
    }

    static std::vector<std::uint8_t> firstBytes(const sim::BusTap& tap)
    {
        std::vector<std::uint8_t> firsts;
        for (const auto& got : tap.received())
            firsts.push_back(got.frame.data[0]);
        return firsts;
    }
};

// At 500 kbit/s the longest frame takes 160 bits, 320 us; the hold adds a
// millisecond of margin to that.
constexpr auto kLongestFrame = 320us;
constexpr auto kPastTheHold = 2ms;

} // namespace

// A cancel resets the transmit request of the frame in the controller, but a
// frame already on the wire ends normally, and a chip may clear a request set
// while it runs as it ends. So the frame put after the cancel waits until the
// transmit interrupt shows the cancelled frame's end or, as a frame that never
// started shows nothing, until the longest frame has had its time; the driver's
// timer ends that wait by itself.
TEST_P(CancelHold, NextFrameWaitsForTheCancelledFramesEnd)
{
    const DriverClient can = open();
    sim::I82527& chip = *sim::world().adapter(0)->chip();
    LateArbiter tap(bus(), kBitRate);
    platform::useVirtualClock(10s);

    using Fault = sim::I82527::Fault;
    struct Node {
        const char* what;
        std::int16_t intMode;
        std::int16_t fifoDepth;
    };
    const Node nodes[] = {
        {"interrupt-mode node, FIFO object", 1, 4},
        {"interrupt-mode node, polled object", 1, 0},
        {"polled node", 0, 0},
    };
    for (const Fault fault : {Fault::None, Fault::ClearsRequestAtFrameEnd})
        for (const bool onWire : {true, false})
            for (const Node& node : nodes) {
                const std::string row = std::string(node.what) + (onWire ? ", on the wire" : ", not started")
                                      + (fault == Fault::None ? "" : ", chip clears the request at frame end");
                SCOPED_TRACE(row);
                openNode(can, node.intMode);
                ASSERT_EQ(can.openObj(2, object(0x601, true, 8, node.fifoDepth, 1)), 0);
                chip.setFault(fault);
                tap.clearReceived();

                bus().hold(true);
                ASSERT_TRUE(bus().waitIdle());
                ASSERT_GT(can.putMsg(2, message(1)), 0);
                std::int16_t cancelled = -1;
                std::int16_t put = -1;
                const auto cancelAndPut = [&] {
                    cancelled = can.cancelMsg(2, message(1));
                    put = can.putMsg(2, message(2));
                };
                if (onWire) {
                    tap.atNextArbitration(cancelAndPut);
                    bus().hold(false);
                } else {
                    cancelAndPut();
                    bus().hold(false);
                }
                settle();
                EXPECT_EQ(cancelled, 1) << "the controller's request was reset";
                EXPECT_GT(put, 0) << "the next frame was taken";
                // Only an interrupt-mode node hears of the frame's end at once.
                const bool endHeard = onWire && node.intMode != 0;
                std::vector<std::uint8_t> expected;
                if (onWire)
                    expected.push_back(1);
                if (endHeard)
                    expected.push_back(2);
                EXPECT_EQ(firstBytes(tap), expected);

                // A frame's time is not enough to give up on its end.
                platform::advanceVirtualClock(kLongestFrame);
                settle();
                EXPECT_EQ(firstBytes(tap), expected);

                // The hold's time-out loads the frame with no further call.
                platform::advanceVirtualClock(kPastTheHold);
                settle();
                if (!endHeard)
                    expected.push_back(2);
                EXPECT_TRUE(tapGets(tap, expected.size()));
                settle();
                EXPECT_EQ(firstBytes(tap), expected);
                EXPECT_EQ(can.level(2), 0);
                EXPECT_EQ(can.closeNode(1), 0);
                chip.setFault(Fault::None);
            }
}

// Whatever ends the object's frames ends its hold: the next frame goes out at
// once, a borrowed transmit interrupt is given back, and the timer, still
// armed, finds nothing to do. A driver that is closed and unloaded leaves no
// timer behind that would call into it.
TEST_P(CancelHold, EndingTheObjectsFramesEndsTheHold)
{
    const DriverClient can = open();
    LateArbiter tap(bus(), kBitRate);
    platform::useVirtualClock(10s);
    const tCANobj polled = object(0x601, true, 8, 0, 1);
    const auto startHold = [&] {
        bus().hold(true);
        ASSERT_TRUE(bus().waitIdle());
        ASSERT_EQ(can.putMsg(2, message(1)), 1);
        ASSERT_EQ(can.cancelMsg(2, message(1)), 1);
        ASSERT_EQ(can.putMsg(2, message(2)), 1);
        ASSERT_EQ(can.level(2), 1) << "held";
    };
    struct Ending {
        const char* what;
        std::function<void()> end;
    };
    const Ending endings[] = {
        {"SetCANobjID", [&] { EXPECT_EQ(can.setObjId(2, 0x601), 0); }},
        {"ClearCANfifo", [&] { EXPECT_EQ(can.word(IOCTL_CAN_CLEAR_FIFO, 2), 0); }},
        {"CloseCANobj",
         [&] {
             EXPECT_EQ(can.closeObj(2), 0);
             EXPECT_EQ(can.openObj(2, polled), 0);
         }},
        {"CloseCANnode",
         [&] {
             EXPECT_EQ(can.closeNode(1), 0);
             openNode(can, 1);
             EXPECT_EQ(can.openObj(2, polled), 0);
         }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        tap.clearReceived();
        openNode(can, 1);
        ASSERT_EQ(can.openObj(2, polled), 0);
        startHold();
        ending.end();
        EXPECT_EQ(can.level(2), 0);
        EXPECT_EQ(can.putMsg(2, message(3)), 1);
        EXPECT_EQ(can.level(2), 0) << "loaded at once";
        bus().hold(false);
        settle();
        platform::advanceVirtualClock(kPastTheHold);
        settle();
        EXPECT_EQ(firstBytes(tap), std::vector<std::uint8_t>{3});
        EXPECT_EQ(can.inpReg(0x20) & 0x30, 0x10) << "transmit interrupt off";
        EXPECT_EQ(can.closeNode(1), 0);
    }

    openNode(can, 1);
    ASSERT_EQ(can.openObj(2, polled), 0);
    startHold();
    kernel::closeHandle(can.handle());
    kernel::shutdownKernel();
    platform::advanceVirtualClock(kPastTheHold);
    EXPECT_TRUE(kernel::waitInterruptLinesIdle());
}

INSTANTIATE_TEST_SUITE_P(FrontEnds, CancelHold, ::testing::Values(FrontEnd::Nt, FrontEnd::Vxd),
                         [](const auto& info) { return info.param == FrontEnd::Nt ? "Nt" : "Vxd"; });
