#include "platform/ports/hardware_description.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace korvane::ports {
namespace {

TEST(HardwareDescriptionTest, BuiltInDefaultIsOneSimulatedAdapterAndOneModule)
{
    const HardwareDescription d = defaultHardwareDescription();
    ASSERT_EQ(d.ports.size(), 1u);
    EXPECT_EQ(d.ports[0].index, 0);
    EXPECT_EQ(d.ports[0].base, 0x378);
    EXPECT_EQ(d.ports[0].irq, 7);
    EXPECT_EQ(d.ports[0].backend, "sim");
    EXPECT_EQ(d.busTiming, "real");
    ASSERT_EQ(d.modules.size(), 1u);
    EXPECT_EQ(d.modules[0].valueOr("model", ""), "Nerx");
    EXPECT_EQ(d.modules[0].valueOr("NODE", ""), "1");
    EXPECT_EQ(d.modules[0].valueOr("BitRate", ""), "500");
    EXPECT_EQ(d.modules[0].valueOr("Axes", ""), "3");
    EXPECT_TRUE(d.problems.empty());
}

TEST(HardwareDescriptionTest, PortsBusAndModulesFromTheFile)
{
    const HardwareDescription d = parseHardwareDescription(R"(; two adapters and a real one
[lpt2]
base = 632
IRQ = 5
backend = SIM
[LPT1]
Base=0x378
Irq=7
Chip=no
[LPT3]
Base=0x3BC
Backend=ppdev:/dev/parport0
[Bus]
Timing=FAST
[Module2]
Model=Ners
Node=5
[Module1]
Model=Nerm
Memory=nvm.bin
Node=7
[Module1]
Node=9
[Modules]
Model=ignored
)");
    ASSERT_EQ(d.ports.size(), 3u);
    struct Expected {
        int index;
        std::uint16_t base;
        int irq;
        const char* backend;
    };
    const Expected expected[] = {{0, 0x378, 7, "sim"}, {1, 632, 5, "sim"}, {2, 0x3BC, 0, "ppdev:/dev/parport0"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(d.ports[i].index, expected[i].index);
        EXPECT_EQ(d.ports[i].base, expected[i].base);
        EXPECT_EQ(d.ports[i].irq, expected[i].irq);
        EXPECT_EQ(d.ports[i].backend, expected[i].backend);
    }
    EXPECT_EQ(d.port(0)->section.valueOr("chip", ""), "no");
    EXPECT_EQ(d.port(3), nullptr);
    EXPECT_EQ(d.busTiming, "fast");

    // Module sections in file order, raw; the first of two same-named sections counts.
    ASSERT_EQ(d.modules.size(), 2u);
    EXPECT_EQ(d.modules[0].name, "Module2");
    EXPECT_EQ(d.modules[1].name, "Module1");
    const std::vector<std::pair<std::string, std::string>> keys = {{"Model", "Nerm"}, {"Memory", "nvm.bin"}, {"Node", "7"}};
    EXPECT_EQ(d.modules[1].entries, keys);
    EXPECT_TRUE(d.problems.empty());
}

TEST(HardwareDescriptionTest, ValuesThatMakeNoSenseAreReportedWithTheirLine)
{
    struct Case {
        const char* text;
        std::size_t ports;
        int line;
    };
    const Case cases[] = {
        {"[LPT1]\nIrq=7\n", 0, 1}, // no Base: the section's line
        {"[LPT1]\nBase=0x\n", 0, 2},
        {"; c\n\n[LPT1]\nBase=0x37Z\n", 0, 4},
        {"[LPT1]\nBase=0\n", 0, 2},
        {"[LPT1]\nBase=0x10000\n", 0, 2},
        {"[LPT1]\nBase=-5\n", 0, 2},
        {"[LPT1]\nBase=0x378\nIrq=16\n", 1, 3},
        {"[LPT1]\nBase=0x378\nChip=maybe\n", 1, 3},
        {"[LPT1]\nBase=0x378\nFault=smoke\n", 1, 3},
        {"[LPT1]\nBase=0x378\nPortAccessNs=1us\n", 1, 3},
        {"[Bus]\nTiming=slow\n", 0, 2},
        {"[Bus]\r\nLogMaxMB=0\r\n", 0, 2},
        {"[LPT1]\nBase=0x378\nIrq 7\n", 1, 3}, // not an INI line
    };
    for (const auto& c : cases) {
        const HardwareDescription d = parseHardwareDescription(c.text);
        EXPECT_EQ(d.ports.size(), c.ports) << c.text;
        ASSERT_FALSE(d.problems.empty()) << c.text;
        EXPECT_EQ(d.problems.front().line, c.line) << c.text;
    }
    EXPECT_EQ(parseHardwareDescription("[Bus]\nTiming=slow\n").busTiming, "real");
    EXPECT_TRUE(parseHardwareDescription("[LPT5]\nBase=0x100\n").ports.empty()); // LPT1 to LPT4 only
}

TEST(HardwareDescriptionTest, PortTimeAndBusLog)
{
    const HardwareDescription d = parseHardwareDescription(
        "[LPT1]\nBase=0x378\nPortAccessNs=1300\n[LPT2]\nBase=0x278\n[Bus]\nLog=traffic.log\nLogMaxMB=2\n");
    ASSERT_EQ(d.ports.size(), 2u);
    EXPECT_EQ(d.ports[0].portAccessNs, 1300);
    EXPECT_EQ(d.ports[1].portAccessNs, 1000); // an ISA parallel port: about a microsecond
    EXPECT_EQ(d.busLog, "traffic.log");
    EXPECT_EQ(d.busLogMaxBytes, 2u << 20);
    EXPECT_TRUE(d.problems.empty());

    const HardwareDescription plain = defaultHardwareDescription();
    EXPECT_TRUE(plain.busLog.empty());
    EXPECT_EQ(plain.busLogMaxBytes, 64u << 20);
}

class ProcessDescriptionTest : public korvane::test::IsolatedTest {
protected:
    void TearDown() override { reloadHardwareDescription(); }
};

TEST_F(ProcessDescriptionTest, ReadFromTheFileTheEnvironmentNames)
{
    env.writeHardwareDescription("[LPT2]\nBase=0x278\nIrq=5\nBackend=none\n");
    reloadHardwareDescription();
    const HardwareDescription& d = hardwareDescription();
    ASSERT_EQ(d.ports.size(), 1u);
    EXPECT_EQ(d.ports[0].index, 1);
    EXPECT_EQ(d.source, env.hardwareFile().string());
    EXPECT_TRUE(d.modules.empty());
}

TEST_F(ProcessDescriptionTest, NoVariableGivesTheBuiltInHardware)
{
    env.setVariable("KORVANE_HARDWARE", "");
    reloadHardwareDescription();
    EXPECT_EQ(hardwareDescription().ports.size(), 1u);
    EXPECT_EQ(hardwareDescription().modules.size(), 1u);
    EXPECT_TRUE(hardwareDescription().problems.empty());
    EXPECT_TRUE(hardwareDescription().source.empty());
}

// A file that is named but missing or not understood never turns into other
// hardware: the process says which file and line, and stops.
TEST_F(ProcessDescriptionTest, ANamedFileThatIsMissingOrWrongStopsTheProcess)
{
    const std::string file = env.hardwareFile().string();
    struct Case {
        const char* text; // null: the file is not there
        std::string expected;
    };
    const Case cases[] = {
        {nullptr, file + ": cannot be read: No such file or directory"},
        {"[LPT1]\nBase=0x378\n\n[Bus]\nTiming=slow\n", file + ":5: \\[Bus\\] Timing must be real or fast"},
        {"[LPT1]\nBase=0x378\nIrq 7\n", file + ":3: not a \\[section\\]"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(env.hardwareFile());
        if (c.text)
            env.writeHardwareDescription(c.text);
        else
            env.setVariable("KORVANE_HARDWARE", file);
        EXPECT_EXIT(reloadHardwareDescription(), ::testing::ExitedWithCode(2), c.expected) << file;
    }
    env.setVariable("KORVANE_HARDWARE", ""); // as the fixture's tear-down reads it again
}

} // namespace
} // namespace korvane::ports
