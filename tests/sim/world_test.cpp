/*
 * Builds the simulated world from description text and checks what comes of it: the modules a
 * replaceable factory makes, their end at a reset, the bus timing and the adapters. An echo node
 * takes a module's place, so a frame sent through a tap at the node's bit rate comes back with its
 * identifier raised by one. The factory outlasts a reset of the world, so the teardown puts an
 * empty one back after the base teardown.
 */
#include "sim_fixture.h"

#include "sim/bus_tap.h"

#include <gtest/gtest.h>

namespace korvane::sim::test {
namespace {

// A stand-in for a simulated module: answers every frame with identifier + 1.
class EchoNode : public CanNode {
public:
    EchoNode(CanBus& bus, double rate)
        : bus_(bus)
        , rate_(rate)
    {
        bus_.attach(this);
    }
    ~EchoNode() override { bus_.detach(this); }

    double bitRate() const override { return rate_; }
    // Offers the answer without dropping it: it stays pending until transmitted() clears it, so
    // asking twice gives the same frame.
    std::optional<OutgoingFrame> nextTransmission() override
    {
        std::lock_guard lock(mutex_);
        if (!answer_)
            return std::nullopt;
        return OutgoingFrame{*answer_, 0};
    }
    void transmitted(int, Nanoseconds) override
    {
        std::lock_guard lock(mutex_);
        answer_.reset();
    }
    void received(const CanFrame& frame, Nanoseconds) override
    {
        std::lock_guard lock(mutex_);
        // There is one slot only, so a frame that arrives before the last answer has gone out
        // replaces that answer.
        answer_ = frame;
        answer_->id += 1;
    }

private:
    CanBus& bus_;
    const double rate_;
    std::mutex mutex_;
    std::optional<CanFrame> answer_;
};

class WorldTest : public SimTest {
protected:
    void TearDown() override
    {
        SimTest::TearDown();
        setModuleFactory({});
    }
};

TEST_F(WorldTest, ModulesOfTheDescriptionAreBuiltFromTheirRawSections)
{
    // Reading the description loads the module model, which registers its
    // factory: the stand-in comes after it.
    useHardware("[LPT1]\nBase=0x378\nBackend=sim\n[Bus]\nTiming=fast\n[Module1]\nModel=Nerx\nBitRate=250\n"
                "[Module2]\nModel=Ners\nBitRate=125\n");
    std::vector<std::string> seen;
    // Held weakly so that the test itself does not keep the node alive; otherwise the expiry check
    // after the reset could not succeed.
    std::weak_ptr<EchoNode> first;
    setModuleFactory([&](const ports::DescriptionSection& section, CanBus& bus) -> std::shared_ptr<void> {
        seen.push_back(section.name + ":" + section.valueOr("BitRate", "?"));
        if (section.valueOr("Model", "") == "Ners") // one the factory declines
            return nullptr;
        auto node = std::make_shared<EchoNode>(bus, std::stod(section.valueOr("BitRate", "0")) * 1000);
        if (!first.lock())
            first = node;
        return node;
    });
    ASSERT_EQ(world().moduleCount(), 1u);
    EXPECT_EQ(seen, (std::vector<std::string>{"Module1:250", "Module2:125"}));

    {
        // The rate has to match the node's, 250 from the section times 1000. The inner block ends
        // the tap's life before the reset takes its bus away.
        BusTap tap(bus(), 250e3);
        CanFrame f;
        f.id = 0x600;
        f.dlc = 1;
        tap.send(f);
        settle();
        ASSERT_EQ(tap.received().size(), 1u);
        EXPECT_EQ(tap.received()[0].frame.id, 0x601u);
    }

    EXPECT_FALSE(first.expired());
    resetSimulation();
    EXPECT_TRUE(first.expired()); // a reset takes the modules down with the bus
}

TEST_F(WorldTest, BusTimingAndAdaptersFollowTheDescription)
{
    EXPECT_EQ(bus().timing(), BusTiming::Fast);
    useHardware("[LPT1]\nBase=0x378\nBackend=sim\n[LPT4]\nBase=0x2BC\nBackend=sim\nChip=NO\n");
    EXPECT_EQ(bus().timing(), BusTiming::Real);
    EXPECT_EQ(world().adapter(0), ports::backendAt(0x378));
    EXPECT_EQ(world().adapter(3), ports::backendAt(0x2BC));
    EXPECT_NE(world().adapter(0)->chip(), nullptr);
    EXPECT_EQ(world().adapter(3)->chip(), nullptr);
    EXPECT_EQ(world().adapter(4), nullptr);
}

} // namespace
} // namespace korvane::sim::test
