// Modules as nodes of the simulated bus, built from the hardware description.

#include "module_fixture.h"

#include "platform/ports/hardware_description.h"
#include "sim/world.h"

#include <thread>

namespace korvane::test {
namespace {

sim::CanFrame busFrame(uint32_t id, std::vector<uint8_t> bytes, bool remote = false)
{
    sim::CanFrame f;
    f.id = id;
    f.remote = remote;
    for (uint8_t b : bytes)
        f.data[f.dlc++] = b;
    return f;
}

sim::CanFrame sdoRead(uint8_t node, uint16_t index, uint8_t sub)
{
    return busFrame(0x600u + node, {0x40, uint8_t(index), uint8_t(index >> 8), sub, 0, 0, 0, 0});
}

// The modules run on an auto-advancing virtual clock: every wait jumps to its
// end, so boot times and bit times cost no real time. Waits for what the tap
// receives are bounded in real time only as a safeguard.
class WorldTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        platform::useVirtualClock(Nanoseconds{0}, true);
        sim::resetSimulation();
    }
    void TearDown() override
    {
        tap.reset();
        sim::resetSimulation();
        platform::useRealClock();
    }

    sim::BusTap& listen(double bitRate)
    {
        tap = std::make_unique<sim::BusTap>(sim::world().bus(), bitRate);
        return *tap;
    }
    // The first frame with `id` the tap received, waiting for it if need be.
    std::optional<sim::CanFrame> await(uint32_t id, bool remote = false)
    {
        for (int i = 0; i < 5000; ++i) {
            for (const auto& t : tap->received())
                if (t.frame.id == id && t.frame.remote == remote)
                    return t.frame;
            std::this_thread::sleep_for(1ms);
        }
        return std::nullopt;
    }
    std::vector<uint8_t> answer(uint8_t node, uint16_t index, uint8_t sub)
    {
        tap->clearReceived();
        tap->send(sdoRead(node, index, sub));
        const auto f = await(0x580u + node);
        if (!f)
            return {};
        return {f->data.begin(), f->data.begin() + f->dlc};
    }

    std::unique_ptr<sim::BusTap> tap;
};

TEST_F(WorldTest, BuiltInDescriptionPutsOneNerxOnTheBus)
{
    ASSERT_EQ(sim::world().moduleCount(), 1u);
    listen(500000);
    EXPECT_EQ(answer(1, 0x1000, 0), (std::vector<uint8_t>{0x43, 0x00, 0x10, 0x00, 0x64, 0x00, 0x00, 0x00}));
    EXPECT_EQ(answer(1, 0x2000, 3), (std::vector<uint8_t>{0x4F, 0x00, 0x20, 0x03, 0x03, 0x00, 0x00, 0x00}));
    EXPECT_EQ(answer(1, 0x100B, 0), (std::vector<uint8_t>{0x43, 0x0B, 0x10, 0x00, 0x01, 0x02, 0x00, 0x00}));
}

TEST_F(WorldTest, TwoModulesOnOneBus)
{
    env.writeHardwareDescription("[Bus]\nTiming=fast\n\n"
                                 "[Module1]\nModel=Nerx\nNode=5\nBitRate=500\nAxes=3\nBootMs=0\n\n"
                                 "[Module2]\nModel=Ners\nNode=7\nBitRate=500\nAxes=1\nBootMs=0\nMemory=m7.nvm\n");
    sim::resetSimulation();
    // No boot time: both are on the bus as soon as the world stands (with one,
    // the other would acknowledge frames that the booting one never sees).
    ASSERT_EQ(sim::world().moduleCount(), 2u);
    listen(500000);
    EXPECT_EQ(answer(5, 0x1000, 0), (std::vector<uint8_t>{0x43, 0x00, 0x10, 0x00, 0x64, 0x00, 0x00, 0x00}));
    EXPECT_EQ(answer(7, 0x1000, 0), (std::vector<uint8_t>{0x43, 0x00, 0x10, 0x00, 0x65, 0x00, 0x00, 0x00}));
    EXPECT_EQ(answer(7, 0x2000, 3), (std::vector<uint8_t>{0x4F, 0x00, 0x20, 0x03, 0x01, 0x00, 0x00, 0x00}));
    // Each answers only for itself.
    tap->clearReceived();
    tap->send(busFrame(0, {0x02, 0x07}));
    tap->send(busFrame(0x705, {0}, true));
    tap->send(busFrame(0x707, {0}, true));
    EXPECT_TRUE(await(0x705));
    EXPECT_TRUE(await(0x707));
    // Tests reach the modules of the description to inject errors.
    const auto modules = sim::vok::describedModules();
    ASSERT_EQ(modules.size(), 2u);
    tap->clearReceived();
    modules[0]->withModule([](ServoModule& m) { m.setAxisErrorWord(1, 0x10); });
    const auto emergency = await(0x85);
    ASSERT_TRUE(emergency);
    EXPECT_EQ(describe(Frame::make(emergency->id, {emergency->data[0], emergency->data[1], emergency->data[2],
                                                   emergency->data[3], emergency->data[4]})),
              "085 02 10 81 10 00");
    // A save of the second module lands in the file the description names, beside it.
    tap->send(busFrame(0, {0x80, 0x07}));
    tap->clearReceived();
    tap->send(busFrame(0x607, {0x23, 0x10, 0x10, 0x01, 0x73, 0x61, 0x76, 0x65}));
    ASSERT_TRUE(await(0x587));
    EXPECT_TRUE(std::filesystem::exists(env.root() / "m7.nvm"));
}

TEST_F(WorldTest, ModuleSectionNotUnderstoodStopsWithItsFileAndLine)
{
    // Carrying on without the module would commission hardware that is not there.
    const std::string text = "[Bus]\nTiming=fast\n\n[Module1]\nNode=300\n\n[Module2]\nNode=3\nBootMs=0\nColour=red\n";
    const ports::HardwareDescription parsed = ports::parseHardwareDescription(text);
    ASSERT_EQ(parsed.problems.size(), 2u);
    EXPECT_EQ(parsed.problems[0].line, 5);
    EXPECT_EQ(parsed.problems[0].text, "[Module1] module setting Node = 300 is not valid");
    EXPECT_EQ(parsed.problems[1].line, 10);
    EXPECT_EQ(parsed.problems[1].text, "[Module2] unknown module setting Colour");

    env.writeHardwareDescription(text);
    EXPECT_EXIT(ports::reloadHardwareDescription(), ::testing::ExitedWithCode(2),
                "hardware.ini:5: \\[Module1\\] module setting Node = 300");
    env.writeHardwareDescription("[Bus]\nTiming=fast\n\n[Module1]\nNode=3\nBootMs=0\n");
    ports::reloadHardwareDescription();
    sim::resetSimulation();
    EXPECT_EQ(sim::world().moduleCount(), 1u);
}

// On the bus path only: what the bus adds to the module.
class ModuleNodeTest : public ModuleTest {};
INSTANTIATE_TEST_SUITE_P(Bus, ModuleNodeTest, ::testing::Values(Path::Bus), pathName);

TEST_P(ModuleNodeTest, SilentAtAnotherBitRate)
{
    auto config = defaultConfig();
    powerOn(config, 3); // the tap at 250 kbit/s, the module at 500
    EXPECT_TRUE(wait(100ms).empty());
    EXPECT_TRUE(exchange(sdoRequest(0x601, 0x40, 0x1000, 0)).empty());
    EXPECT_TRUE(guard().empty());
    listenAt(2);
    // At a common rate the boot-up frame, kept while nobody acknowledged it,
    // goes out, and so do the tap's own requests, with their answers.
    EXPECT_EQ(describe(wait(1ms)), "701 00 | 581 43 00 10 00 64 00 00 00 | 701 7F");
    EXPECT_EQ(describe(exchange(sdoRequest(0x601, 0x40, 0x1001, 0))), "581 4F 01 10 00 00 00 00 00");
}

TEST_P(ModuleNodeTest, BootUpAtTheNewRateAfterTheChange)
{
    auto config = defaultConfig();
    config.nodeId = 5;
    start(config);
    EXPECT_EQ(writeValue(0x100B, 0, 0x0407), 0u);
    // The reset goes out at the old rate; the tap stays there and hears nothing.
    EXPECT_TRUE(exchange(frame(0, {0x81, 0x05}), 100ms).empty());
    EXPECT_EQ(module->bitRateIndex(), 4);
    listenAt(4);
    EXPECT_EQ(describe(wait(1ms)), "707 00");
}

TEST_P(ModuleNodeTest, GuardingPlcGuardsAtTheModulesGuardTime)
{
    auto config = defaultConfig();
    config.nodeId = 2;
    start(config, std::nullopt, true);
    EXPECT_TRUE(wait(1s).empty()); // guard time 0: the PLC waits
    EXPECT_EQ(writeValue(0x100D, 0, 2), 0u);
    // With a guard time the PLC starts at once.
    EXPECT_EQ(describe(exchange(sdoRequest(0x602, 0x2B, 0x100C, 0, 50))),
              "702 R1 | 582 60 0C 10 00 00 00 00 00 | 702 7F");
    std::vector<Frame> seen;
    for (int step = 0; step < 100; ++step)
        for (const Frame& f : wait(10ms))
            seen.push_back(f);
    // A request every 50 ms, each answered, toggling; no life guarding error.
    ASSERT_EQ(seen.size(), 40u) << describe(seen);
    for (size_t i = 0; i < seen.size(); i += 2) {
        EXPECT_EQ(describe(seen[i]), "702 R1");
        EXPECT_EQ(describe(seen[i + 1]), i % 4 == 0 ? "702 FF" : "702 7F");
    }
    // A silent PLC is noticed by the module: switched off, the module misses it.
    stopGuardingPlc();
    EXPECT_EQ(describe(wait(200ms)), "082 30 81 11 00 00 00 00 00");
}

} // namespace
} // namespace korvane::test

namespace korvane::test {
namespace {

// On the real clock, as the program runs it: answers come by their latency.
TEST(ModuleNodeRealClock, AnswersOnTheRealClock)
{
    sim::CanBus bus(sim::BusTiming::Fast);
    sim::BusTap tap(bus, 500000);
    ModuleConfig config;
    config.bootTime = 5ms;
    config.answerLatency = 2ms;
    auto node = std::make_shared<sim::vok::ModuleNode>(bus, sim::vok::ModuleSettings{config});
    auto awaitFrom = [&](uint32_t id) -> std::optional<sim::CanFrame> {
        for (int i = 0; i < 5000; ++i) {
            for (const auto& t : tap.received())
                if (t.frame.id == id)
                    return t.frame;
            std::this_thread::sleep_for(1ms);
        }
        return std::nullopt;
    };
    ASSERT_TRUE(awaitFrom(0x701));
    const auto sent = platform::clockNow();
    tap.send(sdoRead(1, 0x1000, 0));
    const auto answer = awaitFrom(0x581);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->data[4], 0x64);
    EXPECT_GE(platform::clockNow() - sent, 2ms);
}

} // namespace
} // namespace korvane::test
