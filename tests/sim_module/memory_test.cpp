// Save, load, resets, power cycles and the node-ID/bit-rate change.

#include "module_fixture.h"

#include "sim/module/abort_codes.h"

#include <filesystem>

namespace korvane::test {
namespace {

constexpr uint32_t kSave = 0x65766173;
constexpr uint32_t kLoad = 0x64616F6C;

class MemoryTest : public ModuleTest {
protected:
    ModuleConfig persistent(uint8_t node = 1, uint8_t rate = 2)
    {
        auto c = defaultConfig();
        c.nodeId = node;
        c.bitRateIndex = rate;
        c.memoryFile = env.root() / "module" / "nvm.txt";
        return c;
    }
    // Resets the node; the bus path then listens at `listenRate`.
    void resetNode(std::optional<uint8_t> listenRate = std::nullopt)
    {
        send(frame(0, {0x81, 0x00}));
        if (listenRate)
            listenAt(*listenRate);
        bootUp = wait(module->config().bootTime + 1ms);
    }
    void cyclePower()
    {
        powerCycle();
        bootUp = wait(module->config().bootTime + 1ms);
    }
    std::vector<Frame> bootUp;
};
KORVANE_MODULE_PATHS(MemoryTest);

TEST_P(MemoryTest, SaveGroupsSurviveResetAndPowerCycle)
{
    start(persistent());
    struct Value {
        uint16_t index;
        uint8_t sub;
        uint32_t value;
    };
    const Value values[] = {{0x100C, 0, 300}, {0x2001, 1, 77}, {0x2010, 4, 1234}, {0x2031, 4, 4321}};
    for (const Value& v : values)
        EXPECT_EQ(writeValue(v.index, v.sub, v.value), 0u);
    // Save communication and axis 0 only; the answer takes the store time.
    send(sdoRequest(0x601, 0x23, 0x1010, 2, kSave));
    EXPECT_TRUE(wait(50ms).empty());
    EXPECT_EQ(describe(wait(60ms)), "581 60 10 10 02 00 00 00 00");
    EXPECT_EQ(writeValue(0x1010, 5, kSave, 150ms), 0u);
    resetNode();
    EXPECT_EQ(readValue(0x100C, 0), 300u);
    EXPECT_EQ(readValue(0x2001, 1), 0u);
    EXPECT_EQ(readValue(0x2010, 4), 1234u);
    EXPECT_EQ(readValue(0x2031, 4), 0u);

    // A new module on the same memory file, as after switching the power off and on.
    start(persistent());
    EXPECT_EQ(readValue(0x100C, 0), 300u);
    EXPECT_EQ(readValue(0x2010, 4), 1234u);

    // "load" brings the factory values back at the next reset.
    EXPECT_EQ(writeValue(0x1011, 1, kLoad, 150ms), 0u);
    EXPECT_EQ(readValue(0x100C, 0), 300u);
    cyclePower();
    EXPECT_EQ(readValue(0x100C, 0), 0u);
    EXPECT_EQ(readValue(0x2010, 4), 3000u);
}

TEST_P(MemoryTest, ConfigurationDateIsKeptBySave)
{
    start(persistent());
    EXPECT_EQ(writeValue(0x1020, 1, 15000), 0u);
    EXPECT_EQ(writeValue(0x1020, 2, 3600000), 0u);
    EXPECT_EQ(writeValue(0x1010, 1, kSave, 150ms), 0u);
    cyclePower();
    EXPECT_EQ(readValue(0x1020, 1), 15000u);
    EXPECT_EQ(readValue(0x1020, 2), 3600000u);
}

TEST_P(MemoryTest, FileStoreOutlivesPowerCycleWithoutSave)
{
    start(persistent());
    EXPECT_EQ(download(0x1F50, 1, "[ApplicationFiles]\r\n1=A.BIN\r\n"), 0u);
    cyclePower();
    EXPECT_EQ(upload(0x1F50, 1), "[ApplicationFiles]\r\n1=A.BIN\r\n");
}

TEST_P(MemoryTest, UnwritableMemoryIsAHardwareError)
{
    auto c = persistent();
    std::filesystem::create_directories(env.root() / "blocked");
    c.memoryFile = env.root() / "blocked" / "nvm.txt";
    start(c);
    std::filesystem::create_directories(c.memoryFile); // a folder where the file should be
    EXPECT_EQ(writeValue(0x1010, 1, kSave, 150ms), sim::vok::abort::kHardware);
    EXPECT_EQ(download(0x1F50, 1, "x"), sim::vok::abort::kHardware);
    uint32_t code = 0;
    upload(0x1F50, 1, &code);
    EXPECT_EQ(code, sim::vok::abort::kCannotStore); // never committed
}

TEST_P(MemoryTest, NodeIdAndBitRateChangeEndToEnd)
{
    bootUp = start(persistent(5, 2));
    EXPECT_EQ(describe(bootUp), "705 00");
    EXPECT_EQ(writeValue(0x1014, 0, 0x85), 0u);
    EXPECT_EQ(writeValue(0x1010, 2, kSave, 150ms), 0u);
    // Answered from the old identifier; nothing changes before the reset.
    EXPECT_EQ(describe(exchange(sdoRequest(0x605, 0x23, 0x100B, 0, 0x0407))), "585 60 0B 10 00 00 00 00 00");
    EXPECT_EQ(readValue(0x100B, 0), 0x0205u);
    EXPECT_EQ(module->bitRateIndex(), 2);
    resetNode(4);
    EXPECT_EQ(describe(bootUp), "707 00");
    EXPECT_EQ(module->nodeId(), 7);
    EXPECT_EQ(module->bitRateIndex(), 4);
    EXPECT_TRUE(exchange(sdoRequest(0x605, 0x40, 0x1000, 0)).empty());
    EXPECT_EQ(describe(exchange(sdoRequest(0x607, 0x40, 0x100B, 0))), "587 43 0B 10 00 07 04 00 00");
    // Identifiers that were the node's defaults moved with it, saved or not.
    EXPECT_EQ(readValue(0x1014, 0), 0x87u);
    EXPECT_EQ(readValue(0x1200, 1), 0x607u);
    EXPECT_EQ(readValue(0x1800, 1), 0x187u);
    // And the memory keeps the new address across a power cycle.
    bootUp = start(persistent(5, 2), 4);
    EXPECT_EQ(describe(bootUp), "707 00");
    EXPECT_EQ(module->bitRateIndex(), 4);
}

TEST_P(MemoryTest, HardwareDefinitionNamesTheNextAddress)
{
    start(persistent(1, 2));
    std::string definition = upload(0x2000, 5);
    const auto at = definition.find("node_id=-1");
    ASSERT_NE(at, std::string::npos);
    definition.replace(at, 10, "node_id=-12");
    definition.replace(definition.find("node_br=2"), 9, "node_br=3");
    EXPECT_EQ(download(0x2000, 5, definition), 0u);
    EXPECT_EQ(module->nodeId(), 1);
    resetNode(3);
    EXPECT_EQ(describe(bootUp), "70C 00");
    EXPECT_EQ(module->bitRateIndex(), 3);
    EXPECT_EQ(upload(0x2000, 5), definition);
}

TEST_P(MemoryTest, ErrorHistoryIsVolatile)
{
    start(persistent());
    module->raiseEmergency(0x2310);
    wait(1ms);
    EXPECT_EQ(readValue(0x1003, 0), 1u);
    resetNode();
    EXPECT_EQ(readValue(0x1003, 0), 0u);
}

} // namespace
} // namespace korvane::test
