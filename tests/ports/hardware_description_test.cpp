/*
 * Checks how the INI text that describes parallel ports, bus, modules and traffic streams becomes
 * a HardwareDescription, and what happens to text that makes no sense. parseHardwareDescription
 * works on a string and collects problems with their line numbers, leaving the decision to the
 * caller. reloadHardwareDescription reads the file named by KORVANE_HARDWARE into the description
 * shared by the process, and ends the process with code 2 if there is a problem. The tests of that
 * second path therefore run each bad file in a child process.
 */
#include "platform/ports/hardware_description.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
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
    EXPECT_EQ(d.modules[0].valueOr("PdoPeriodMs", ""), "100") << "its transmit PDOs go in operational";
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
)");
    // Ports come out ordered by number, although the file lists lpt2 before LPT1.
    ASSERT_EQ(d.ports.size(), 3u);
    struct Expected {
        int index;
        std::uint16_t base;
        int irq;
        const char* backend;
    };
    // Section and key names match in any letter case, and numbers may be decimal or hexadecimal:
    // 632 is 0x278. LPT3 gives no Irq and gets 0. The backend name SIM becomes lower case, while
    // the device path after "ppdev:" is kept.
    const Expected expected[] = {{0, 0x378, 7, "sim"}, {1, 632, 5, "sim"}, {2, 0x3BC, 0, "ppdev:/dev/parport0"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(d.ports[i].index, expected[i].index);
        EXPECT_EQ(d.ports[i].base, expected[i].base);
        EXPECT_EQ(d.ports[i].irq, expected[i].irq);
        EXPECT_EQ(d.ports[i].backend, expected[i].backend);
    }
    EXPECT_EQ(d.port(0)->section.valueOr("chip", ""), "no");
    // Ports are asked for by index from 0, so 3 means LPT4, which the file does not describe.
    EXPECT_EQ(d.port(3), nullptr);
    EXPECT_EQ(d.busTiming, "fast");

    // Module sections in file order, raw; the first of two same-named sections counts.
    ASSERT_EQ(d.modules.size(), 2u);
    // Unlike ports, modules are not sorted by their number.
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
    // Without a usable Base the port is dropped; a mistake in another key is reported but the port
    // stays. Base has to be a complete number from 1 to 0xFFFF: 0x37Z is not read as 0x37, and
    // 0x10000 is one too large.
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
    // A rejected value leaves the default in place.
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
    // LogMaxMB counts units of 2^20 bytes, so 2 gives 2097152.
    EXPECT_EQ(d.busLogMaxBytes, 2u << 20);
    EXPECT_TRUE(d.problems.empty());

    const HardwareDescription plain = defaultHardwareDescription();
    EXPECT_TRUE(plain.busLog.empty());
    EXPECT_EQ(plain.busLogMaxBytes, 64u << 20);
}

TEST(HardwareDescriptionTest, TrafficStreamsWithTheirDefaults)
{
    const HardwareDescription d = parseHardwareDescription(R"([Traffic2]
Id=0x18FF0001
extended=1
DLC=2
Data=ramp:-100:0x100:2.5
Period=0.25
Burst=4
Jitter=1
Delay=100
Count=4100
BitRate=1000
[Traffic1]
Id=1957
[Traffic3]
Id=0x181
Data=time:65500
[Traffic4]
Id=0x7FF
Data=A5 5a 1
)");
    ASSERT_EQ(d.traffic.size(), 4u);
    EXPECT_TRUE(d.problems.empty()) << describeProblems(d);
    // Streams keep the order of the file, so index 0 is Traffic2.
    const TrafficDescription& t = d.traffic[0];
    EXPECT_EQ(t.name, "Traffic2");
    EXPECT_EQ(t.id, 0x18FF0001u);
    EXPECT_TRUE(t.extended);
    EXPECT_EQ(t.dlc, 2);
    EXPECT_EQ(t.data, TrafficDescription::Data::Ramp);
    // The ramp is from:to:milliseconds, with signed decimal or hexadecimal ends: -100 up to 256
    // within 2.5 ms, which is 2500 microseconds.
    EXPECT_EQ(t.from, -100);
    EXPECT_EQ(t.to, 0x100);
    EXPECT_EQ(t.rampLength, std::chrono::microseconds(2500));
    // Times may be fractions of a millisecond: 0.25 becomes 250 microseconds, so the value must
    // not be rounded to whole milliseconds.
    EXPECT_EQ(t.period, std::chrono::microseconds(250));
    EXPECT_EQ(t.burst, 4u);
    EXPECT_EQ(t.jitter, std::chrono::milliseconds(1));
    EXPECT_EQ(t.delay, std::chrono::milliseconds(100));
    EXPECT_EQ(t.count, 4100u);
    // The file gives kbit/s and the description holds bit/s: 1000 becomes 1e6.
    EXPECT_EQ(t.bitRate, 1e6);

    // This section has only an Id, so everything else checked here is a default.
    const TrafficDescription& plain = d.traffic[1];
    EXPECT_EQ(plain.id, 1957u);
    EXPECT_FALSE(plain.extended);
    EXPECT_EQ(plain.dlc, 8);
    EXPECT_EQ(plain.data, TrafficDescription::Data::Bytes);
    EXPECT_EQ(plain.bytes, (std::array<std::uint8_t, 8>{}));
    EXPECT_EQ(plain.period, std::chrono::nanoseconds{0}) << "back to back";
    EXPECT_EQ(plain.burst, 1u);
    EXPECT_EQ(plain.count, 0u);
    EXPECT_EQ(plain.bitRate, 500e3);
    EXPECT_EQ(d.traffic[2].data, TrafficDescription::Data::Time);
    EXPECT_EQ(d.traffic[2].start, 65500);
    // Data bytes are hexadecimal without a prefix, in either letter case and with one or two
    // digits. The three given fill the front and the other five stay 0.
    EXPECT_EQ(d.traffic[3].bytes, (std::array<std::uint8_t, 8>{0xA5, 0x5A, 0x01}));
    EXPECT_TRUE(parseHardwareDescription("[Traffic]\nId=junk\n").traffic.empty()) << "a number belongs to the name";
}

TEST(HardwareDescriptionTest, TrafficKeysThatMakeNoSenseAreReportedWithTheirLine)
{
    // The text, the line of the problem and how its message has to begin.
    struct Case {
        const char* text;
        int line;
        const char* says;
    };
    // Several values lie just past a limit: 0x7FF is the largest 11-bit identifier and 0x1FFFFFFF
    // the largest 29-bit one, so 0x800 needs Extended=1 and 0x20000000 fails even with it. A
    // missing Id has no line of its own and is reported at the section's line.
    const Case cases[] = {
        {"[Traffic1]\nPeriod=1\n", 1, "[Traffic1] Id is missing"},
        {"[Traffic1]\nId=0x800\n", 2, "[Traffic1] Id above 0x7FF needs Extended=1"},
        {"[Traffic1]\nId=0x20000000\nExtended=1\n", 2, "[Traffic1] Id must be an identifier"},
        {"[Traffic1]\nId=1\nExtended=yes\n", 3, "[Traffic1] Extended must be 0 or 1"},
        {"[Traffic1]\nId=1\nDlc=9\n", 3, "[Traffic1] Dlc must be 0 to 8"},
        {"[Traffic1]\nId=1\n\n; data\nData=01 02 03 04 05 06 07 08 09\n", 5, "[Traffic1] Data must be"},
        {"[Traffic1]\nId=1\nData=123\n", 3, "[Traffic1] Data must be"},
        {"[Traffic1]\nId=1\nData=ramp:0:10\n", 3, "[Traffic1] Data must be"},
        {"[Traffic1]\nId=1\nData=ramp:0:10:0\n", 3, "[Traffic1] Data must be"},
        {"[Traffic1]\nId=1\nData=counter:x\n", 3, "[Traffic1] Data must be"},
        {"[Traffic1]\nId=1\nData=sine\n", 3, "[Traffic1] Data must be"},
        {"[Traffic1]\nId=1\nPeriod=-1\n", 3, "[Traffic1] Period must be milliseconds"},
        {"[Traffic1]\nId=1\nJitter=1ms\n", 3, "[Traffic1] Jitter must be milliseconds"},
        {"[Traffic1]\nId=1\nBurst=0\n", 3, "[Traffic1] Burst must be 1 to 100000 frames"},
        {"[Traffic1]\nId=1\nCount=-5\n", 3, "[Traffic1] Count must be a number of frames"},
        {"[Traffic1]\nId=1\nBitRate=2000\n", 3, "[Traffic1] BitRate must be 10 to 1000 kbit/s"},
        {"[Traffic7]\nId=1\nPeriode=10\n", 3, "[Traffic7] unknown key Periode"},
    };
    for (const Case& c : cases) {
        const HardwareDescription d = parseHardwareDescription(c.text);
        // One mistake must give exactly one problem, with no further ones following from it.
        ASSERT_EQ(d.problems.size(), 1u) << c.text << describeProblems(d);
        EXPECT_EQ(d.problems[0].line, c.line) << c.text;
        EXPECT_TRUE(d.problems[0].text.starts_with(c.says)) << c.text << " says " << d.problems[0].text;
    }
}

class ProcessDescriptionTest : public korvane::test::IsolatedTest {
protected:
    // TearDown comes before the fixture is destroyed, so this still reads what the test left in
    // KORVANE_HARDWARE. A test that leaves a bad file named there would end the whole test program
    // here.
    void TearDown() override { reloadHardwareDescription(); }
};

TEST_F(ProcessDescriptionTest, ReadFromTheFileTheEnvironmentNames)
{
    env.writeHardwareDescription("[LPT2]\nBase=0x278\nIrq=5\nBackend=none\n");
    reloadHardwareDescription();
    const HardwareDescription& d = hardwareDescription();
    ASSERT_EQ(d.ports.size(), 1u);
    EXPECT_EQ(d.ports[0].index, 1);
    // The path is kept with the description.
    EXPECT_EQ(d.source, env.hardwareFile().string());
    EXPECT_TRUE(d.modules.empty());
}

TEST_F(ProcessDescriptionTest, NoVariableGivesTheBuiltInHardware)
{
    // An empty value counts as no file; the built-in hardware then has an empty source.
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
        // A regular expression searched for in the child's stderr, which is why the brackets are
        // escaped.
        std::string expected;
    };
    // The reported line can be counted in the text: in the second case [LPT1], Base, a blank line
    // and [Bus] come before Timing, hence 5.
    const Case cases[] = {
        {nullptr, file + ": cannot be read: No such file or directory"},
        {"[LPT1]\nBase=0x378\n\n[Bus]\nTiming=slow\n", file + ":5: \\[Bus\\] Timing must be real or fast"},
        {"[LPT1]\nBase=0x378\nIrq 7\n", file + ":3: not a \\[section\\]"},
        {"[Traffic1]\nId=0x181\nPeriod=often\n", file + ":3: \\[Traffic1\\] Period must be milliseconds"},
    };
    for (const auto& c : cases) {
        // Removes the file of the case before, so that the null case really finds nothing.
        std::filesystem::remove(env.hardwareFile());
        if (c.text)
            env.writeHardwareDescription(c.text);
        else
            env.setVariable("KORVANE_HARDWARE", file);
        // The reload runs in a child process, as it would end this one. The case passes only if
        // that child exits with code 2 and its stderr matches.
        EXPECT_EXIT(reloadHardwareDescription(), ::testing::ExitedWithCode(2), c.expected) << file;
    }
    env.setVariable("KORVANE_HARDWARE", ""); // as the fixture's tear-down reads it again
}

// The program reads its description when it binds the driver and loads the
// simulation only later, to build the modules: a module section is checked by
// the module model all the same, and every other section and key by the
// description, so that a typo stops the program before it commissions a
// module that is not there.
TEST_F(ProcessDescriptionTest, ASectionOrKeyNotUnderstoodStopsTheProcessBeforeTheSimulationIsLoaded)
{
    // RTLD_NOLOAD loads nothing and gives a handle only if the library is already in the process.
    // Null here shows that the checks below start without it.
    ASSERT_EQ(dlopen("libkorvane_sim_module.so", RTLD_NOW | RTLD_NOLOAD), nullptr) << "this suite links no module model";
    const std::string file = env.hardwareFile().string();
    struct Case {
        const char* text;
        const char* expected;
    };
    // Each expected text begins with the colon after the file name, which is put in front at the
    // check. Node=300 and Axes=4 are known keys with values out of range; BitRat, Timng and Irqq
    // are misspelt keys; Modul1, LPT5 and an unnumbered Traffic are sections that no rule accepts.
    const Case cases[] = {
        {"[LPT1]\nBase=0x378\n[Module1]\nNode=1\nBitRat=500\n", ":5: \\[Module1\\] unknown module setting BitRat"},
        {"[Module1]\nNode=300\n", ":2: \\[Module1\\] module setting Node = 300 is not valid"},
        {"[Module2]\nModel=Nerx\nAxes=4\n", ":3: \\[Module2\\] module setting Axes = 4 is not valid"},
        {"[Bus]\nTiming=fast\nTimng=real\n", ":3: \\[Bus\\] unknown key Timng"},
        {"[LPT1]\nBase=0x378\nIrqq=7\n", ":3: \\[LPT1\\] unknown key Irqq"},
        {"[LPT1]\nBase=0x378\n\n[Modul1]\nNode=1\n", ":4: \\[Modul1\\] unknown section"},
        {"[LPT5]\nBase=0x278\n", ":1: \\[LPT5\\] unknown section"},
        {"[Traffic]\nId=0x181\n", ":1: \\[Traffic\\] unknown section"},
        {"; the bus\nTiming=fast\n[Bus]\n", ":2: a key=value line before any \\[section\\]"},
    };
    for (const Case& c : cases) {
        env.writeHardwareDescription(c.text);
        EXPECT_EXIT(reloadHardwareDescription(), ::testing::ExitedWithCode(2), file + c.expected) << c.text;
    }

    // What the docs' example describes, with every key of a port, the bus and a module.
    env.writeHardwareDescription(R"([LPT1]
Base=0x378
Irq=7
Backend=sim
PortAccessNs=1000
Chip=yes
Fault=none
[lpt2]
base=0x278
backend=none
[Bus]
Timing=real
Log=bus.log
LogMaxMB=64
[Module1]
Model=Nerx
Node=1
BitRate=500
Axes=3
Memory=module1.nvm
PdoPeriodMs=10
[Module2]
Model=Ners
Node=2
BitRate=500k
Axes=1
DeviceType=0
Name=VOK Ners
HwVersion=1.00
SwVersion=3.08.0010
Serial=000002
Customer=Korvane
DspVersion=308
History=8
SetEntries=26
MotionEntries=13
ProgramSlots=32
SoftwareInputs=1
ShortStringsExpedited=0
Clamp=1
GuardingPlc=0
LatencyMs=1
GuardAnswerMs=1
BootMs=2000
StoreMs=100
Silent=1
ResolverPoles=4
Inertia=650
Friction=20
Damping=10
TorqueConstant=620
NominalTorque=1365
NominalCurrent=500
[Traffic1]
Id=0x3A5
Dlc=8
Data=ramp:0:1000:100
Period=1
)");
    // This reload runs in the test program itself. If one key of the example were not understood,
    // the process would exit here and the checks below would not be reached.
    reloadHardwareDescription();
    EXPECT_TRUE(hardwareDescription().problems.empty()) << describeProblems(hardwareDescription());
    EXPECT_EQ(hardwareDescription().ports.size(), 2u);
    EXPECT_EQ(hardwareDescription().modules.size(), 2u);
    EXPECT_EQ(hardwareDescription().traffic.size(), 1u);
    // Lets the tear-down's reload return to the built-in hardware instead of keeping this example.
    env.setVariable("KORVANE_HARDWARE", "");
}

} // namespace
} // namespace korvane::ports
