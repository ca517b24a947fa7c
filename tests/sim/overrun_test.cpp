// Frames that reach a receive object faster than it is read: the 82527 keeps
// the newest, sets MsgLst, and the driver reports the loss. Through the whole
// chain (library, kernel, driver, adapter, bus) on the virtual clock; a test
// tap on the bus sends the frames.
#include "../canlib/tavlink32_library.h"

#include "platform/kernel/interrupt_lock.h"
#include "sim/bus_tap.h"
#include "support/simulated_chain.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace korvane::test {
namespace {

using canlib::test::Tavlink32Library;

constexpr std::uint32_t kId = 0x181;
constexpr std::int16_t kMessage15 = 15; // node 1's message 15

sim::CanFrame frameNumber(std::uint8_t n)
{
    sim::CanFrame f;
    f.id = kId;
    f.dlc = 8;
    f.data = {n, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    return f;
}

class OverrunTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        chain = std::make_unique<SimulatedChain>(env, ChainDescription{});
        library = std::make_unique<Tavlink32Library>();
        ASSERT_TRUE(library->loaded()) << library->error;
        tap = std::make_unique<sim::BusTap>(chain->bus(), 500000);
    }
    void TearDown() override
    {
        tap.reset();
        library.reset();
        chain.reset();
    }

    std::unique_ptr<SimulatedChain> chain;
    std::unique_ptr<Tavlink32Library> library;
    std::unique_ptr<sim::BusTap> tap;
};

// Each case: how the object is served, how many frames arrive before it is
// read, which frames the reads give and whether the driver flags a loss.
TEST_F(OverrunTest, FramesFasterThanTheObjectIsReadAreLostAndFlagged)
{
    struct Case {
        const char* name;
        bool interrupts;      // node in interrupt mode, object served by the routine
        std::int16_t object;  // 1..14 or message 15
        int frames;
        std::vector<std::uint8_t> read; // first data byte of each frame read, in order
        bool lost;
    };
    const Case cases[] = {
        {"polled, one frame", false, 3, 1, {1}, false},
        {"polled, two frames", false, 3, 2, {2}, true},
        {"interrupt, one frame", true, 3, 1, {1}, false},
        {"interrupt, two frames while interrupts are off", true, 3, 2, {2}, true},
        {"interrupt, three frames while interrupts are off", true, 3, 3, {3}, true},
        // Message 15 has a second buffer: the second frame waits in it, the
        // third overwrites the second.
        {"message 15, two frames while interrupts are off", true, kMessage15, 2, {1, 2}, false},
        {"message 15, three frames while interrupts are off", true, kMessage15, 3, {1, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tCANnode node{0, static_cast<std::int16_t>(c.interrupts ? 1 : 0), 0, 0, 12, 1, 0, 2};
        ASSERT_EQ(library->OpenCANnode(1, &node), 0);
        tCANobj object{kId, 8, 0, 0, static_cast<std::int16_t>(c.interrupts ? 1 : 0), 0, 8, 0};
        ASSERT_EQ(library->OpenCANobj(c.object, &object), 0);
        chain->settle();

        {
            // Interrupts off for longer than the frames take: the routine
            // cannot read the object in between.
            std::unique_ptr<kernel::InterruptsDisabled> off;
            if (c.interrupts)
                off = std::make_unique<kernel::InterruptsDisabled>();
            for (int n = 1; n <= c.frames; ++n) {
                tap->send(frameNumber(static_cast<std::uint8_t>(n)));
                ASSERT_TRUE(chain->bus().waitIdle());
            }
        }
        chain->settle();

        std::vector<std::uint8_t> read;
        tCANmsg message{};
        while (library->GetCANmsg(c.object, &message) > 0 && read.size() < 8) {
            read.push_back(message.data[0]);
            EXPECT_EQ(message.data[7], 0x77);
        }
        EXPECT_EQ(read, c.read);
        tCANobjStat objectStatus{};
        EXPECT_EQ(library->StatusCANobj(c.object, &objectStatus), 0);
        EXPECT_EQ(objectStatus.lost != 0, c.lost);
        tCANnodeStat nodeStatus{};
        library->StatusCANnode(1, &nodeStatus);
        EXPECT_EQ((nodeStatus.lostMask & (1 << c.object)) != 0, c.lost) << nodeStatus.lostMask;
        EXPECT_EQ(tap->errorState().transmitErrors, 0u); // every frame was acknowledged

        ASSERT_EQ(library->CloseCANnode(1), 0);
        chain->settle();
    }
}

} // namespace
} // namespace korvane::test
