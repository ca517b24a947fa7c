// The request path and the interrupt routine at full speed together: receive
// FIFOs flooded from the bus while the request path sends and reads.
#include "access_checker.h"
#include "driver_client.h"

#include "sim/bus_tap.h"
#include "sim/world.h"

#include <atomic>
#include <thread>

using namespace korvane;
using namespace korvane::test;
using namespace std::chrono_literals;

namespace {

class DriverConcurrency : public DriverTest {
protected:
    DriverConcurrency() { describe("[LPT1]\nBase=0x378\nIrq=7\nBackend=sim\n[Bus]\nTiming=fast\n"); }
    ~DriverConcurrency() override
    {
        kernel::shutdownKernel();
        sim::resetSimulation();
    }
};

sim::CanFrame numbered(std::uint32_t id, std::uint16_t sequence)
{
    sim::CanFrame f;
    f.id = id;
    f.dlc = 8;
    f.data[0] = static_cast<std::uint8_t>(sequence);
    f.data[1] = static_cast<std::uint8_t>(sequence >> 8);
    f.data[7] = 0x5A;
    return f;
}

} // namespace

TEST_F(DriverConcurrency, FloodedFifosLoseNothingAndNoAccessIsSplit)
{
    constexpr int kFirstFlood = 1200;  // below the FIFO's 4000 entries
    constexpr int kSecondFlood = 300;  // below its 500
    startNtService();
    const DriverClient can(openNt());
    sim::BusTap tap(sim::world().bus(), 500000);
    ASSERT_EQ(can.openNode(1, node500k(0, 1)), 0);
    const auto checker = AccessChecker::install(0x378);
    ASSERT_EQ(can.openObj(1, object(0x100, false, 8, 4000)), 0);
    ASSERT_EQ(can.openObj(7, object(0x081, false, 8, 500)), 0);
    ASSERT_EQ(can.openObj(3, object(0x203, true, 8, 0, 1)), 0);

    // Each frame follows as soon as the interrupt routine has stored the last
    // one of its identifier (the frames the reader took plus those still held
    // cover it), so the FIFOs fill at the routine's own pace however loaded
    // the host is; the flood thread asks for the level through the driver too.
    std::atomic<int> takenFirst{0}, takenSecond{0};
    std::atomic<bool> floodStuck{false};
    const auto sendServed = [&](const sim::CanFrame& f, std::int16_t handle, std::atomic<int>& taken, int count) {
        tap.send(f);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        for (;;) {
            const int before = taken.load();
            if (before + can.level(handle) >= count)
                return;
            if (std::chrono::steady_clock::now() > deadline) {
                floodStuck = true;
                return;
            }
            std::this_thread::yield();
        }
    };
    std::thread flood([&] {
        for (int i = 0; i < std::max(kFirstFlood, kSecondFlood) && !floodStuck; ++i) {
            if (i < kFirstFlood)
                sendServed(numbered(0x100, static_cast<std::uint16_t>(i)), 1, takenFirst, i + 1);
            if (i < kSecondFlood)
                sendServed(numbered(0x081, static_cast<std::uint16_t>(i)), 7, takenSecond, i + 1);
        }
    });

    // The request path: send on one object, read both FIFOs, check the order.
    int nextFirst = 0, nextSecond = 0, sent = 0, outOfOrder = 0;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while ((nextFirst < kFirstFlood || nextSecond < kSecondFlood) && std::chrono::steady_clock::now() < deadline) {
        if (can.putObj(3, {static_cast<std::uint8_t>(sent)}) > 0)
            ++sent;
        tCANmsg msg{};
        while (can.getMsg(1, msg) > 0) {
            const int sequence = msg.data[0] | msg.data[1] << 8;
            outOfOrder += sequence != nextFirst;
            nextFirst = sequence + 1;
            ++takenFirst;
        }
        while (can.getMsg(7, msg) > 0) {
            const int sequence = msg.data[0] | msg.data[1] << 8;
            outOfOrder += sequence != nextSecond;
            nextSecond = sequence + 1;
            ++takenSecond;
        }
    }
    flood.join();
    EXPECT_FALSE(floodStuck);

    EXPECT_EQ(nextFirst, kFirstFlood);
    EXPECT_EQ(nextSecond, kSecondFlood);
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_GT(sent, 0);
    EXPECT_EQ(checker->splits(), 0u);
    for (std::int16_t handle : {1, 7}) {
        tCANobjStat stat{};
        EXPECT_EQ(can.statusObj(handle, stat), 0);
        EXPECT_EQ(stat.overflow, 0) << handle;
        EXPECT_EQ(stat.lost, 0) << handle;
    }
}
