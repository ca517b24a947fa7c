// NMT, node guarding, life guarding and boot of the module, with raw frames.

#include "module_fixture.h"

#include "sim/module/guarding_plc.h"

namespace korvane::test {
namespace {

class NmtTest : public ModuleTest {};
KORVANE_MODULE_PATHS(NmtTest);

TEST_P(NmtTest, BootsSilentlyThenSendsBootUp)
{
    powerOn(defaultConfig());
    EXPECT_FALSE(module->onBus());
    EXPECT_TRUE(wait(49ms).empty());
    EXPECT_EQ(describe(wait(1ms)), "701 00");
    EXPECT_EQ(module->state(), sim::vok::NmtState::PreOperational);
}

TEST_P(NmtTest, StatesFollowCommandsAndGuardingAnswersInEach)
{
    start();
    // command, node, guard answer after it (toggle alternates from 0), SDO served?
    const struct {
        uint8_t command;
        uint8_t node;
        const char* guardAnswer;
        bool sdoServed;
    } steps[] = {
        {0x00, 0x00, "701 7F", true},  // [0, 0] of the bit-rate probe: ignored
        {0x01, 0x01, "701 85", true},  // start
        {0x02, 0x01, "701 04", false}, // stop
        {0x80, 0x01, "701 FF", true},  // pre-operational
        {0x01, 0x00, "701 05", true},  // start, all nodes
        {0x02, 0x02, "701 85", true},  // another node's command
        {0x7E, 0x01, "701 05", true},  // no command
        {0x02, 0x00, "701 84", false}, // stop, all nodes
        {0x80, 0x00, "701 7F", true},
    };
    for (const auto& s : steps) {
        EXPECT_TRUE(nmt(s.command, s.node).empty());
        EXPECT_EQ(describe(guard()), s.guardAnswer) << int(s.command) << "/" << int(s.node);
        EXPECT_EQ(exchange(sdoRequest(0x601, 0x40, 0x1000, 0)).size(), s.sdoServed ? 1u : 0u);
    }
}

TEST_P(NmtTest, ExtendedFramesOnItsIdentifiersAreIgnored)
{
    start();
    const auto extended = [](Frame f) {
        f.extended = true;
        return f;
    };
    // Each 29-bit frame goes unanswered and unobeyed; the 11-bit one after it is served.
    EXPECT_TRUE(exchange(extended(frame(0, {0x02, 0x01}))).empty());
    EXPECT_EQ(describe(guard()), "701 7F") << "an extended stop leaves the module pre-operational";
    EXPECT_TRUE(exchange(extended(sdoRequest(0x601, 0x40, 0x1000, 0))).empty());
    EXPECT_EQ(single(exchange(sdoRequest(0x601, 0x40, 0x1000, 0)))[0], 0x43);
    EXPECT_TRUE(exchange(extended(Frame::request(0x701, 1))).empty()) << "no guard answer";
    EXPECT_EQ(describe(guard()), "701 FF");
    EXPECT_TRUE(nmt(0x02, 0x01).empty());
    EXPECT_EQ(describe(guard()), "701 04");
}

TEST_P(NmtTest, NmtFrameOfOneByteIsIgnored)
{
    start();
    exchange(frame(0, {0x02}));
    EXPECT_EQ(describe(guard()), "701 7F");
}

TEST_P(NmtTest, GuardAnswerComesWithinFiveMilliseconds)
{
    auto config = defaultConfig();
    config.bitRateIndex = 7; // 10 kbit/s: the module's own delay does not depend on the rate
    start(config);
    send(Frame::request(0x701, 1));
    const auto answers = wait(5ms);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(describe(answers[0]), "701 7F");
}

TEST_P(NmtTest, ResetNodeTakesTheModuleOffTheBusForItsBootTime)
{
    start();
    EXPECT_EQ(writeValue(0x100C, 0, 250), 0u);
    nmt(0x01, 1);
    EXPECT_EQ(describe(guard()), "701 05");
    send(frame(0, {0x81, 0x01}));
    EXPECT_FALSE(module->onBus());
    EXPECT_TRUE(wait(49ms).empty());
    EXPECT_EQ(describe(wait(1ms)), "701 00");
    // Pre-operational, toggle back to 0, unsaved parameters gone.
    EXPECT_EQ(describe(guard()), "701 7F");
    EXPECT_EQ(readValue(0x100C, 0), 0u);
}

TEST_P(NmtTest, ResetCommunicationKeepsApplicationValues)
{
    start();
    EXPECT_EQ(writeValue(0x100C, 0, 250), 0u);
    EXPECT_EQ(writeValue(0x2010, 4, 2500), 0u);
    send(frame(0, {0x82, 0x00}));
    EXPECT_EQ(describe(wait(60ms)), "701 00");
    EXPECT_EQ(readValue(0x100C, 0), 0u);
    EXPECT_EQ(readValue(0x2010, 4), 2500u);
}

TEST_P(NmtTest, BootTimeStaysBelowSevenSeconds)
{
    auto config = defaultConfig();
    config.bootTime = 30s;
    powerOn(config);
    EXPECT_EQ(describe(wait(7s)), "701 00");
}

TEST_P(NmtTest, GuardingIdentifierFollowsObject100E)
{
    start();
    EXPECT_EQ(writeValue(0x100E, 0, 0x720), 0u);
    EXPECT_TRUE(exchange(Frame::request(0x701, 1)).empty());
    EXPECT_EQ(describe(exchange(Frame::request(0x720, 1))), "720 7F");
}

TEST_P(NmtTest, LifeGuardingRaisesAndClearsItsError)
{
    start();
    EXPECT_EQ(writeValue(0x100C, 0, 100), 0u);
    EXPECT_EQ(writeValue(0x100D, 0, 3), 0u);
    // Not armed before the first guard request.
    EXPECT_TRUE(wait(1s).empty());
    guard();
    EXPECT_TRUE(wait(250ms).empty());
    guard();
    EXPECT_TRUE(wait(280ms).empty());
    const auto emergency = wait(20ms);
    EXPECT_EQ(describe(emergency), "081 30 81 11 00 00 00 00 00");
    EXPECT_EQ(readValue(0x1001, 0), 0x11u);
    // The next guard request ends the error.
    EXPECT_EQ(describe(guard()), "081 00 00 00 00 00 00 00 00 | 701 7F");
    EXPECT_EQ(readValue(0x1001, 0), 0u);
}

} // namespace
} // namespace korvane::test

namespace korvane::test {
namespace {

// The PLC on its own, fed by hand; the bus path has it as a node of its own.
class PlcTest : public ModuleTest {};
INSTANTIATE_TEST_SUITE_P(Core, PlcTest, ::testing::Values(Path::Core), pathName);

TEST_P(PlcTest, GuardingPlcKeepsLifeGuardingSatisfied)
{
    start();
    sim::vok::GuardingPlc plc(*module);
    EXPECT_TRUE(plc.collect(coreNow()).empty()); // guard time 0: no guarding
    EXPECT_EQ(writeValue(0x100C, 0, 100), 0u);
    EXPECT_EQ(writeValue(0x100D, 0, 3), 0u);
    int requests = 0;
    for (int step = 0; step < 100; ++step) {
        for (const Frame& request : plc.collect(coreNow())) {
            EXPECT_EQ(describe(request), "701 R1");
            ++requests;
            for (const Frame& answer : exchange(request, 0ms))
                plc.receive(answer);
        }
        for (const Frame& f : wait(10ms)) {
            EXPECT_EQ(f.id, 0x701u) << describe(f); // guard answers only, no emergency
            plc.receive(f);
        }
    }
    EXPECT_EQ(requests, 10);
    EXPECT_EQ(plc.lastState(), 0x7F);
    // Without the PLC the module misses its guard requests.
    EXPECT_EQ(describe(wait(300ms)), "081 30 81 11 00 00 00 00 00");
}

} // namespace
} // namespace korvane::test
