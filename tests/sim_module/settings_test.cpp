// Module settings from the key = value pairs of a hardware description section.

#include "sim/module/module_settings.h"

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using namespace sim::vok;
using namespace std::chrono_literals;

// Feeds lists of key and value strings to moduleSettingsFrom() and checks the settings it returns.
// The result tests true when all pairs were accepted; otherwise it tests false and the error
// string tells which key was at fault. The tests share no state and cover a full set of keys, the
// unit conversions, the defaults and the refused values.
TEST(ModuleSettings, KeysSetTheConfiguration)
{
    std::string error;
    // The model, node, bit rate, axes, PDO period and the two flags all differ from the defaults
    // checked further down, so a key that was ignored would show up.
    const auto s = moduleSettingsFrom({{"Model", "Ners"},
                                       {"Node", "5"},
                                       {"BitRate", "125k"},
                                       {"axes", "2"},
                                       {"memory", "nvm/module5.txt"},
                                       {"DeviceType", "0x000F0191"},
                                       {"SwVersion", "3.07.0002"},
                                       {"history", "200"},
                                       {"SetEntries", "27"},
                                       {"ShortStringsExpedited", "1"},
                                       {"BootMs", "300"},
                                       {"LatencyMs", "4"},
                                       {"PdoPeriodMs", "20"},
                                       {"GuardingPlc", "1"},
                                       {"Silent", "1"},
                                       {"ResolverPoles", "6"}},
                                      "/etc/korvane", &error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->config.model, Model::Ners);
    EXPECT_EQ(s->config.nodeId, 5);
    // The setting holds the CANopen bit-rate index, not the rate: 125k is index 4.
    EXPECT_EQ(s->config.bitRateIndex, 4);
    EXPECT_EQ(s->config.axes, 2);
    // A relative memory file is joined to the directory passed as the second argument.
    EXPECT_EQ(s->config.memoryFile, std::filesystem::path("/etc/korvane/nvm/module5.txt"));
    EXPECT_EQ(s->config.deviceType, 0x000F0191u);
    EXPECT_EQ(s->config.softwareVersion, "3.07.0002");
    EXPECT_EQ(s->config.errorHistoryCapacity, 200);
    EXPECT_EQ(s->config.setParameterEntries, 27);
    EXPECT_TRUE(s->config.shortStringsExpedited);
    EXPECT_EQ(s->config.bootTime, 300ms);
    EXPECT_EQ(s->config.answerLatency, 4ms);
    EXPECT_EQ(s->config.transmitPdoPeriod, 20ms);
    EXPECT_TRUE(s->guardingPlc);
    EXPECT_TRUE(s->silent);
    EXPECT_EQ(s->config.resolverPoles, 6);
}

TEST(ModuleSettings, MechanicsKeysSetEveryAxisInTheirUnits)
{
    const struct {
        const char* key;
        const char* value;
        // A pointer to member lets each row name the field it must change, so one loop can check
        // that field and all the others.
        double AxisMechanics::*field;
        double expected;
    } cases[] = {
        {"Inertia", "1200", &AxisMechanics::inertia, 0.12},            // kg cm^2
        {"friction", "35", &AxisMechanics::friction, 3.5},             // 0.1 Nm
        {"Damping", "25", &AxisMechanics::damping, 0.025},             // mNm per rpm
        {"TorqueConstant", "450", &AxisMechanics::torqueConstant, 4.5}, // 0.01 Nm/A
        {"NominalTorque", "250", &AxisMechanics::nominalTorque, 25.0},  // 0.1 Nm
        {"NominalCurrent", "125", &AxisMechanics::nominalCurrent, 12.5}, // 0.1 A
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        std::string error;
        const auto s = moduleSettingsFrom({{c.key, c.value}}, {}, &error);
        ASSERT_TRUE(s) << error;
        EXPECT_DOUBLE_EQ(s->config.mechanics.*(c.field), c.expected);
        // Only one key is given, so the other five fields must still equal a default-built
        // AxisMechanics. This catches a key wired to the wrong field.
        const AxisMechanics defaults;
        for (const auto& other : cases) {
            if (other.field != c.field) {
                EXPECT_EQ(s->config.mechanics.*(other.field), defaults.*(other.field)) << other.key;
            }
        }
    }
}

TEST(ModuleSettings, DefaultsAreOneNerxWithThreeAxesAtNodeOne)
{
    // With no pairs there is nothing to report, so the error pointer may be null here.
    const auto s = moduleSettingsFrom({}, {}, nullptr);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->config.model, Model::Nerx);
    EXPECT_EQ(s->config.nodeId, 1);
    EXPECT_EQ(s->config.bitRateIndex, 2);
    EXPECT_EQ(s->config.axes, 3);
    EXPECT_EQ(s->config.transmitPdoPeriod, 0ms) << "transmit PDOs only on request";
    EXPECT_FALSE(s->guardingPlc);
    EXPECT_FALSE(s->silent) << "on the bus from the start";
}

TEST(ModuleSettings, InvalidValuesAreReported)
{
    // Several values sit just past a limit: node-IDs run from 1 to 127, so 0 and 128 fail, and a
    // period of 60001 ms fails at the top as -1 does at the bottom.
    const std::pair<std::string, std::string> cases[] = {
        {"Node", "0"},    {"Node", "128"},         {"BitRate", "400"}, {"axes", "4"},
        {"model", "Nerq"}, {"history", "255"},     {"BootMs", "7000"}, {"clamp", "yes"},
        {"memory", ""},   {"colour", "blue"},      {"PdoPeriodMs", "-1"}, {"PdoPeriodMs", "60001"},
        {"ResolverPoles", "3"}, {"ResolverPoles", "10"}, {"ResolverPoles", "0"},
        {"Inertia", "49"}, {"Inertia", "0.5"}, {"Friction", "-1"}, {"TorqueConstant", "0"},
        {"NominalTorque", "0"}, {"NominalCurrent", "x"}, {"Damping", "100000001"},
    };
    for (const auto& c : cases) {
        // A new string for each case keeps the message of an earlier failure from satisfying the
        // check below.
        std::string error;
        EXPECT_FALSE(moduleSettingsFrom({c}, {}, &error)) << c.first << "=" << c.second;
        // The message must contain the key as it was written, so that the faulty entry can be
        // found in the hardware description.
        EXPECT_NE(error.find(c.first), std::string::npos) << error;
    }
}

} // namespace
} // namespace korvane::test
