// The start-up process-data exchange and axis writes without the window,
// driven cycle by cycle over the simulated chain to one operational module
// with three axes, on the virtual clock.

#include "chain_fixture.h"

#include "comm/can_messages.h"
#include "comm/comm_host.h"
#include "comm/node_probe.h"
#include "startup_tuning/axis_off_reply.h"
#include "startup_tuning/startup_axis_writes.h"
#include "startup_tuning/startup_pdo_cycle.h"
#include "startup_tuning/startup_step_response.h"
#include "startup_tuning/tuning_process_data.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace korvane::test {
namespace {

using namespace std::chrono_literals;
using startup_tuning::StartupPdoCycle;
using startup_tuning::StepResponse;

constexpr std::uint16_t setIndex(int axis) { return std::uint16_t(0x2010 + 0x10 * axis); }
constexpr std::uint16_t statusIndex(int axis) { return std::uint16_t(0x2110 + 0x10 * axis); }

StepResponse::Values stepValues(std::array<std::int32_t, 6> steps, std::int32_t timePerStep)
{
    StepResponse::Values v{};
    for (int k = 0; k < 6; ++k)
        v[static_cast<std::size_t>(StepResponse::FirstStep + k)] = steps[static_cast<std::size_t>(k)];
    v[StepResponse::TimePerStep] = timePerStep;
    return v;
}

// The set values a step response gives in cycles 1 s apart: nothing, or the
// step's value. A step ends in the first cycle after its time.
TEST(StepResponseTest, StepsFollowInTurnSkippingUnusedOnes)
{
    struct Case {
        const char* name;
        StepResponse::Values values;
        int cycles;
        std::vector<std::optional<std::int32_t>> expected;
    };
    const std::optional<std::int32_t> none;
    const Case cases[] = {
        {"two used steps, 2 s each", stepValues({1000, -1, 500, -1, -1, -1}, 20), 8,
         {1000, none, none, 500, none, none, 1000, none}},
        {"all six, no time per step", stepValues({1, 2, 3, 4, 5, 6}, 0), 8, {1, 2, 3, 4, 5, 6, 1, 2}},
        {"no step used", stepValues({-1, -1, -1, -1, -1, -1}, 0), 3, {none, none, none}},
    };
    for (const Case& c : cases) {
        StepResponse step;
        step.start(100.0);
        EXPECT_EQ(step.index(), 1) << c.name;
        EXPECT_EQ(step.advance(c.values, 100.0), none) << c.name << ": the enabling cycle's time has not passed";
        std::vector<std::optional<std::int32_t>> got;
        for (int i = 1; i <= c.cycles; ++i)
            got.push_back(step.advance(c.values, 100.0 + i));
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(StepResponseTest, StopForgetsTheStep)
{
    StepResponse step;
    step.start(0.0);
    EXPECT_EQ(step.advance(stepValues({7, 8, -1, -1, -1, -1}, 0), 1.0), 7);
    EXPECT_EQ(step.index(), 2);
    step.stop();
    EXPECT_EQ(step.index(), 0);
}

class StartupPdoCycleTest : public CommChainTest {
protected:
    void SetUp() override
    {
        CommChainTest::SetUp();
        connect(ModuleDescription{.options = {"PdoPeriodMs=10"}});
        shell::model().DeviceModul.AxesNum = 3;
        ASSERT_GE(comm::PutNmtFrame(0x01, 1), 0);
        chain->step(20ms);
        for (auto& s : settings)
            s.Values = {0, 0, 1000, -1000, 1000, -1000, 1000, -1000, 30, 1000};   // a new workspace's
        for (int a = 0; a < 3; ++a)
            torqueRes[static_cast<std::size_t>(a)] = static_cast<std::int32_t>(odNumber(statusIndex(a), 9));
        chain->clearWire();
    }

    // One tick of the window's cycle timer: 100 ms, then a cycle per axis.
    void cycles(int count)
    {
        for (int i = 0; i < count; ++i) {
            chain->step(100ms);
            for (int a = 0; a < 3; ++a)
                cycle.exchange(a, settings[std::size_t(a)], torqueRes[std::size_t(a)], true);
        }
    }
    // Switches an axis on in a mode with process data on.
    void switchOn(int a, std::int32_t mode)
    {
        settings[std::size_t(a)].Mode = mode;
        chain->node().withModule([&](ServoModule& m) {
            m.dictionary().find(setIndex(a), 0x15)->setNumber(startup_tuning::velocityTorqueMode(mode));
        });
        cycle.axis(a).modeWritten(startup_tuning::velocityTorqueMode(mode));
        cycle.axis(a).PdoOn = true;
        cycle.axis(a).AxisState = startup_tuning::AxisOn;
    }
    // The commands the adapter sent to axis a: (byte 0, set value) pairs.
    std::vector<std::pair<int, int>> commands(int a)
    {
        std::vector<std::pair<int, int>> sent;
        for (const WireEntry& e : chain->wire())
            if (e.fromAdapter && e.frame.id == 0x201u + 0x100u * unsigned(a))
                sent.emplace_back(e.frame.data[0], std::int16_t(e.frame.data[2] | e.frame.data[3] << 8));
        return sent;
    }

    StartupPdoCycle cycle;
    std::array<shell::StartupAxisSetting, 3> settings{};
    std::array<std::int32_t, 3> torqueRes{};
};

TEST_F(StartupPdoCycleTest, VelocityModeRunsTheAxisUpToItsSetValue)
{
    settings[1].Values[startup_tuning::VelocitySetValue] = 1200;
    switchOn(1, startup_tuning::VelocityMode);
    cycles(40);
    const auto& axis = cycle.axis(1);
    EXPECT_NEAR(axis.ActualVelocity, 1200, 30);
    EXPECT_NEAR(odNumber(statusIndex(1), 4), 1200, 30) << "the module runs at the set value";
    EXPECT_TRUE(axis.EnabledFlag);
    EXPECT_FALSE(axis.ErrorFlag);
    EXPECT_NE(axis.ActualPosition, 0);
    // A steady command goes out once: enabled, the set value, torque limit 127.
    EXPECT_EQ(commands(1), (std::vector<std::pair<int, int>>{{0x80, 1200}}));
    EXPECT_EQ(cycle.commandFrame()[1], 127);
    EXPECT_TRUE(commands(0).empty()) << "process data is off for the other axes";
    EXPECT_EQ(cycle.axis(0).ActualVelocity, 0);
}

TEST_F(StartupPdoCycleTest, TorqueModeAcceleratesWithTheTorqueOfItsSetValue)
{
    settings[0].Values[startup_tuning::TorqueSetValue] = 100;   // 10 %
    switchOn(0, startup_tuning::TorqueMode);
    cycles(3);
    const auto& axis = cycle.axis(0);
    // 10 % of the torque scale, less what the reply's 1/127 resolution loses.
    EXPECT_NEAR(axis.ActualTorque, torqueRes[0] / 10, torqueRes[0] / 127 + 1);
    const std::int32_t early = axis.ActualVelocity;
    cycles(3);
    EXPECT_GT(early, 0);
    EXPECT_GT(axis.ActualVelocity, early) << "a constant torque keeps accelerating the axis";
    EXPECT_EQ(commands(0), (std::vector<std::pair<int, int>>{{0x80, 3277}}));
}

TEST_F(StartupPdoCycleTest, AStepResponseRunsThroughItsStepsAndStopsWhenSwitchedOff)
{
    settings[2].Values = stepValues({600, -1, -600, -1, -1, 300}, 10);   // 1.0 s per step
    settings[2].Values[startup_tuning::TorqueLimitValue] = 1000;
    switchOn(2, startup_tuning::StepResponseMode);
    cycles(1);
    EXPECT_EQ(cycle.axis(2).AxisState, startup_tuning::AxisStepping);
    EXPECT_EQ(cycle.axis(2).Step.index(), 1);
    cycles(1);
    EXPECT_EQ(cycle.axis(2).Step.index(), 2);
    cycles(9);
    EXPECT_NEAR(cycle.axis(2).ActualVelocity, 600, 30) << "the axis follows the first step";
    cycles(10);
    EXPECT_EQ(cycle.axis(2).Step.index(), 4);
    EXPECT_NEAR(cycle.axis(2).ActualVelocity, -600, 60);
    cycles(20);
    EXPECT_EQ(cycle.axis(2).Step.index(), 2) << "after the last used step the first follows";
    EXPECT_EQ(commands(2), (std::vector<std::pair<int, int>>{{0x80, 0}, {0x80, 600}, {0x80, -600}, {0x80, 300},
                                                              {0x80, 600}}));
    cycle.axis(2).AxisState = startup_tuning::AxisOff;
    cycles(1);
    EXPECT_EQ(cycle.axis(2).Step.index(), 0);
    EXPECT_EQ(commands(2).back(), (std::pair<int, int>{0x00, 0}));
}

TEST_F(StartupPdoCycleTest, AStepResponseGoesOnAcrossMidnight)
{
    chain->step(std::chrono::seconds(86400) - 250ms - platform::clockNow() % std::chrono::seconds(86400));
    settings[0].Values = stepValues({100, 200, -1, -1, -1, -1}, 0);   // a new step every cycle
    switchOn(0, startup_tuning::StepResponseMode);
    cycles(8);
    EXPECT_EQ(commands(0), (std::vector<std::pair<int, int>>{{0x80, 0}, {0x80, 100}, {0x80, 200}, {0x80, 100},
                                                              {0x80, 200}, {0x80, 100}, {0x80, 200}, {0x80, 100}}));
}

TEST_F(StartupPdoCycleTest, ADriveErrorWhileEnabledSwitchesTheAxisOff)
{
    settings[0].Values[startup_tuning::VelocitySetValue] = 500;
    switchOn(0, startup_tuning::VelocityMode);
    cycles(5);
    ASSERT_TRUE(cycle.axis(0).EnabledFlag);
    chain->node().withModule([](ServoModule& m) { m.dictionary().find(statusIndex(0), 0x01)->setNumber(0x1); });
    cycles(3);
    EXPECT_TRUE(cycle.axis(0).ErrorFlag);
    EXPECT_EQ(cycle.axis(0).AxisState, startup_tuning::AxisOff);
    EXPECT_TRUE(cycle.axis(0).ErrorLatch);
    EXPECT_EQ(commands(0), (std::vector<std::pair<int, int>>{{0x80, 500}, {0x00, 500}}));
    // Switched on again while the error stands: one enabling command, then off again.
    cycle.axis(0).AxisState = startup_tuning::AxisOn;
    cycles(2);
    EXPECT_EQ(cycle.axis(0).AxisState, startup_tuning::AxisOff);
    EXPECT_EQ(commands(0), (std::vector<std::pair<int, int>>{{0x80, 500}, {0x00, 500}, {0x80, 500}, {0x00, 500}}));
}

TEST_F(StartupPdoCycleTest, ACommandTheAdapterRefusedGoesOutInTheNextCycle)
{
    settings[0].Values[startup_tuning::VelocitySetValue] = 800;
    switchOn(0, startup_tuning::VelocityMode);
    cycles(5);
    ASSERT_TRUE(cycle.axis(0).EnabledFlag);
    comm::CloseCan();
    cycle.axis(0).AxisState = startup_tuning::AxisOff;
    cycles(1);   // the disable is refused
    ASSERT_TRUE(comm::OpenCan());
    ASSERT_GE(comm::PutNmtFrame(0x01, 1), 0);   // reopening the adapter
    cycles(2);
    EXPECT_EQ(commands(0), (std::vector<std::pair<int, int>>{{0x80, 800}, {0x00, 800}}));
    cycles(10);
    EXPECT_FALSE(cycle.axis(0).EnabledFlag) << "the drive got the disable";
}

// While another station holds the bus, the command object's queue fills and
// the adapter refuses a new set value (PutCANobj gives 0). Both windows'
// exchanges count it as not sent and hand it over again: once the bus is
// free the drive gets the value shown, not the last one taken.
enum class Sender { StartupCycle, TuningProcessData };

class RefusedCommandTest : public StartupPdoCycleTest, public testing::WithParamInterface<Sender> {
protected:
    // The sender's cycle with the axis on at `rpm`.
    void send(int rpm)
    {
        if (GetParam() == Sender::StartupCycle) {
            settings[0].Values[startup_tuning::VelocitySetValue] = rpm;
            cycles(1);
            return;
        }
        tuning.mode0vel = rpm;
        chain->step(100ms);
        tuningData.PutTxPDO(comm::ObjRxPdo1, tuning);
    }

    startup_tuning::TuningSettings tuning;
    startup_tuning::TuningProcessData tuningData;
};

TEST_P(RefusedCommandTest, ASetValueTheAdapterRefusedReachesTheDriveOnceTheBusIsFree)
{
    if (GetParam() == Sender::StartupCycle) {
        switchOn(0, startup_tuning::VelocityMode);
    } else {
        tuning.OnState = 1;   // mode 0, velocity command
        tuningData.commandInDrive(0);
    }
    send(500);
    chain->step(20ms);
    ASSERT_EQ(commands(0).back(), (std::pair<int, int>{0x80, 500}));

    chain->bus().hold(true);
    // The controller and the queue take the first two; the rest are refused.
    for (int rpm = 601; rpm <= 606; ++rpm)
        send(rpm);
    chain->bus().hold(false);
    for (int i = 0; i < 3; ++i)
        send(606);   // the user's value stays as shown

    chain->step(20ms);
    EXPECT_EQ(commands(0).back(), (std::pair<int, int>{0x80, 606})) << "the value shown went out";
}

INSTANTIATE_TEST_SUITE_P(Senders, RefusedCommandTest, testing::Values(Sender::StartupCycle, Sender::TuningProcessData),
                         [](const testing::TestParamInfo<Sender>& info) {
                             return info.param == Sender::StartupCycle ? "StartupCycle" : "TuningProcessData";
                         });

// The window's cycle keeps running while a search has the adapter open for
// another node (a probe) or at another rate (the bit-rate detection): none
// of its commands leaves there, where it would drive another node's axis or
// go out at a rate nobody listens to.
struct Elsewhere {
    const char* name;
    std::function<void()> search;
};

class ProcessDataElsewhereTest : public StartupPdoCycleTest, public testing::WithParamInterface<Elsewhere> {};

TEST_P(ProcessDataElsewhereTest, NoCommandLeavesWhereTheSearchHasTheAdapter)
{
    settings[0].Values[startup_tuning::VelocitySetValue] = 800;
    switchOn(0, startup_tuning::VelocityMode);
    cycles(2);
    ASSERT_EQ(commands(0).back(), (std::pair<int, int>{0x80, 800}));
    const comm::CanAdapter& a = comm::adapter();
    const std::uint32_t commandId = a.CanObjectTable[comm::ObjRxPdo1].id;
    const std::int16_t rate = a.CanBaudIndex;
    int tried = 0;
    host.onEvents = [&] {
        // Where the adapter is open: the object table is built by the opening.
        if (!a.CanAdapterOpen || (a.CanObjectTable[comm::ObjRxPdo1].id == commandId && a.CanBaudIndex == rate))
            return;
        // The user types a new set value; the window's timer hands it over.
        ++tried;
        settings[0].Values[startup_tuning::VelocitySetValue] = 800 + tried;
        for (int axis = 0; axis < 3; ++axis)
            cycle.exchange(axis, settings[std::size_t(axis)], torqueRes[std::size_t(axis)], true);
    };
    chain->clearWire();

    GetParam().search();
    host.onEvents = nullptr;

    ASSERT_GT(tried, 0) << "the cycle ran while the search had the adapter elsewhere";
    for (const SimulatedChain::Offered& f : chain->adapterFrames()) {
        const std::uint32_t kind = f.frame.id & 0x780;
        const bool command = kind == 0x200 || kind == 0x300 || kind == 0x400;
        if (command && ((f.frame.id & 0x7F) != 1 || f.bitRate != 500e3))
            ADD_FAILURE() << "command 0x" << std::hex << f.frame.id << std::dec << " at " << f.bitRate;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Searches, ProcessDataElsewhereTest,
    testing::Values(Elsewhere{"ProbeOfAnotherNode", [] { comm::ProbeNode(2); }},
                    Elsewhere{"BitRateDetection",
                              [] {
                                  comm::adapter().LastGoodBaudIndex = 0;   // 1000 and 800 kbit/s first
                                  comm::DetectBaudrate();
                              }}),
    [](const testing::TestParamInfo<Elsewhere>& info) { return std::string(info.param.name); });

// A withdrawal the adapter refuses stays pending: it goes out once the
// adapter takes frames again, unless process data came back on meanwhile,
// when it must never follow the new command.
TEST_F(StartupPdoCycleTest, ProcessDataOffWithdrawsAnEnablingCommandAgainUntilTheAdapterTakesIt)
{
    struct Case {
        const char* what;
        bool onAgain;   // process data and the axis on again at 900 rpm before the adapter reopens
        std::vector<std::pair<int, int>> sent;
        bool enabledAtEnd;
    };
    const Case cases[] = {
        {"the adapter reopens", false, {{0x80, 800}, {0x00, 800}}, false},
        {"process data back on first", true, {{0x80, 800}, {0x80, 900}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings[0].Values[startup_tuning::VelocitySetValue] = 800;
        switchOn(0, startup_tuning::VelocityMode);
        switchOn(1, startup_tuning::VelocityMode);
        cycle.axis(1).AxisState = startup_tuning::AxisOff;
        cycles(5);
        ASSERT_TRUE(cycle.axis(0).EnabledFlag);
        EXPECT_FALSE(cycle.processDataOff(1)) << "its last command did not enable";
        comm::CloseCan();
        EXPECT_TRUE(cycle.processDataOff(0));   // the withdrawal is refused
        EXPECT_EQ(cycle.axis(0).AxisState, startup_tuning::AxisOff);
        if (c.onAgain) {
            settings[0].Values[startup_tuning::VelocitySetValue] = 900;
            switchOn(0, startup_tuning::VelocityMode);
        }
        ASSERT_TRUE(comm::OpenCan());
        ASSERT_GE(comm::PutNmtFrame(0x01, 1), 0);   // reopening the adapter
        cycles(3);
        EXPECT_EQ(commands(0), c.sent);
        EXPECT_EQ(commands(1), (std::vector<std::pair<int, int>>{{0x00, 0}}));
        cycles(10);
        EXPECT_EQ(cycle.axis(0).EnabledFlag, c.enabledAtEnd);
        EXPECT_EQ(commands(0), c.sent) << "nothing more";

        // The next row starts from an axis that is off.
        cycle.axis(0).AxisState = startup_tuning::AxisOff;
        cycles(3);
        cycle.axis(0).PdoOn = false;
        cycle.axis(1).PdoOn = false;
        chain->clearWire();
    }
}

// A mode the drive was not given holds every command of the axis, enabling
// or not, until the drive has it; the other axes go on.
TEST_F(StartupPdoCycleTest, NoCommandGoesOutInAModeTheDriveDoesNotHave)
{
    settings[0].Values[startup_tuning::VelocitySetValue] = 300;
    settings[0].Values[startup_tuning::TorqueSetValue] = 100;   // 10 %
    switchOn(0, startup_tuning::VelocityMode);
    settings[1].Values[startup_tuning::VelocitySetValue] = 200;
    switchOn(1, startup_tuning::VelocityMode);
    cycles(2);
    settings[0].Mode = startup_tuning::TorqueMode;   // the drive still has the velocity command
    settings[1].Values[startup_tuning::VelocitySetValue] = 250;
    cycles(3);
    cycle.axis(0).AxisState = startup_tuning::AxisOff;
    cycles(2);
    EXPECT_EQ(commands(0), (std::vector<std::pair<int, int>>{{0x80, 300}}));
    EXPECT_EQ(commands(1), (std::vector<std::pair<int, int>>{{0x80, 200}, {0x80, 250}}));

    cycle.axis(0).modeWritten(startup_tuning::velocityTorqueMode(startup_tuning::TorqueMode));
    cycle.axis(0).AxisState = startup_tuning::AxisOn;
    cycles(1);
    EXPECT_EQ(commands(0), (std::vector<std::pair<int, int>>{{0x80, 300}, {0x80, 3277}}));
}

// The reply's torque byte times the axis's torque scale, which the device
// gives as any 32-bit value: computed wide and limited to 32 bits.
TEST_F(StartupPdoCycleTest, AReplysTorqueIsScaledWideAndLimited)
{
    constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t least = std::numeric_limits<std::int32_t>::min();
    ASSERT_GE(comm::PutNmtFrame(0x80, 1), 0);   // pre-operational: the module's own replies stop
    chain->step(20ms);
    struct Case {
        std::uint8_t torque;
        std::int32_t torqueRes;
        std::int32_t expected;   // 0.1 Nm
    };
    const Case cases[] = {
        {0x81, 500, -500},    {0x40, 1000, 504},     {0x80, most, least},  {0x80, least, most},
        {0x81, least, most},  {0x7F, least, least},  {0x7F, most, most},   {0x01, most, 16909320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.torque) << " x " << c.torqueRes);
        sim::TrafficStream reply;
        reply.id = 0x181;
        reply.count = 1;
        reply.bytes = {0x00, c.torque, 0, 0, 0, 0, 0, 0};
        chain->addTraffic(reply);
        chain->step(5ms);
        cycle.exchange(0, settings[0], c.torqueRes, true);
        EXPECT_EQ(cycle.axis(0).ActualTorque, c.expected);
    }
}

TEST_F(StartupPdoCycleTest, ProcessDataOffSendsNothingAndOnAgainSendsTheSameCommand)
{
    switchOn(0, startup_tuning::VelocityMode);
    cycles(2);
    cycle.axis(0).PdoOn = false;
    cycles(2);
    EXPECT_EQ(commands(0).size(), 1u);
    cycle.axis(0).PdoOn = true;
    cycles(2);
    EXPECT_EQ(commands(0), (std::vector<std::pair<int, int>>{{0x80, 0}, {0x80, 0}}));
}

// Process data given back to an axis whose disable went out before it was
// released, with no cycle between (the cycle stops while no module is
// known): the disable goes out again, as the drive may not have taken it.
TEST_F(StartupPdoCycleTest, ProcessDataBackWithoutACycleBetweenSendsTheDisableAgain)
{
    settings[0].Values[startup_tuning::VelocitySetValue] = 800;
    switchOn(0, startup_tuning::VelocityMode);
    cycles(2);
    cycle.axis(0).AxisState = startup_tuning::AxisOff;
    cycles(1);
    ASSERT_EQ(commands(0), (std::vector<std::pair<int, int>>{{0x80, 800}, {0x00, 800}}));
    EXPECT_FALSE(cycle.processDataOff(0)) << "its last command did not enable";
    cycle.axis(0).PdoOn = true;
    cycles(1);
    EXPECT_EQ(commands(0), (std::vector<std::pair<int, int>>{{0x80, 800}, {0x00, 800}, {0x00, 800}}));
}

// A step response switched on before its process data, or given its process
// data back in the middle of a step: the step it is at goes out at once,
// not only when the next step begins.
TEST_F(StartupPdoCycleTest, ProcessDataOnInTheMiddleOfAStepSendsThatStep)
{
    settings[0].Values = stepValues({600, -600, -1, -1, -1, -1}, 100);   // 10 s per step
    switchOn(0, startup_tuning::StepResponseMode);
    cycle.axis(0).PdoOn = false;
    cycles(3);
    ASSERT_EQ(cycle.axis(0).Step.index(), 2) << "the first step runs, unsent";
    EXPECT_TRUE(commands(0).empty());
    cycle.axis(0).PdoOn = true;
    cycles(2);
    EXPECT_EQ(commands(0), (std::vector<std::pair<int, int>>{{0x80, 600}}));
    cycle.axis(0).PdoOn = false;
    cycles(1);
    cycle.axis(0).PdoOn = true;
    cycles(1);
    EXPECT_EQ(commands(0), (std::vector<std::pair<int, int>>{{0x80, 600}, {0x80, 600}}));
}

TEST_F(StartupPdoCycleTest, ALoadLevelTripStopsTheAxisAndTheCycleSwitchesItOff)
{
    settings[1].Values[startup_tuning::TorqueSetValue] = 1000;
    switchOn(1, startup_tuning::TorqueMode);
    for (int i = 0; i < 100 && cycle.axis(1).AxisState != startup_tuning::AxisOff; ++i)
        cycles(1);
    EXPECT_EQ(cycle.axis(1).AxisState, startup_tuning::AxisOff);
    EXPECT_TRUE(cycle.axis(1).ErrorFlag);
    EXPECT_FALSE(cycle.axis(1).EnabledFlag);
    EXPECT_NE(odNumber(statusIndex(1), 1) & 0x18, 0) << "a load-level error bit";
    EXPECT_EQ(commands(1).back().first, 0x00);
}

TEST_F(StartupPdoCycleTest, LoadLevelProtectionWritesBothScalesPutsBackOnlyWhatIsOffAndRefusesAScaleOfZero)
{
    shell::AxisData device;
    device.DriveLLScaleFactor = 1200;
    device.MotorLLScaleFactor = -900;
    EXPECT_EQ(startup_tuning::writeLoadLevelProtection(1, true, device), startup_tuning::ProtectionResult::Written);
    EXPECT_EQ(odNumber(setIndex(1), 0x16), -1200);
    EXPECT_EQ(odNumber(setIndex(1), 0x17), -900);
    EXPECT_EQ(startup_tuning::writeLoadLevelProtection(1, false, device), startup_tuning::ProtectionResult::Written);
    EXPECT_EQ(odNumber(setIndex(1), 0x16), 1200);
    EXPECT_EQ(odNumber(setIndex(1), 0x17), 900);

    // Put back where the module still holds it off, at the module's own size.
    chain->node().withModule([](ServoModule& m) {
        m.dictionary().find(setIndex(1), 0x16)->setNumber(500);
        m.dictionary().find(setIndex(1), 0x17)->setNumber(-750);
    });
    EXPECT_EQ(startup_tuning::writeLoadLevelProtection(1, false, device), startup_tuning::ProtectionResult::Written);
    EXPECT_EQ(odNumber(setIndex(1), 0x16), 500);
    EXPECT_EQ(odNumber(setIndex(1), 0x17), 750);

    device.MotorLLScaleFactor = 0;
    EXPECT_EQ(startup_tuning::writeLoadLevelProtection(1, true, device), startup_tuning::ProtectionResult::ScaleIsZero);
    EXPECT_EQ(odNumber(setIndex(1), 0x16), 500) << "nothing written";

    device.MotorLLScaleFactor = 900;
    setFault(setIndex(1), 0x17, {sim::vok::SdoFault::Kind::Abort, 0ms, 0x06090030});
    EXPECT_EQ(startup_tuning::writeLoadLevelProtection(1, true, device), startup_tuning::ProtectionResult::WriteFailed);
}

TEST_F(StartupPdoCycleTest, TheModeIsWrittenOnlyForAxesTheModuleHas)
{
    chain->clearWire();
    EXPECT_EQ(startup_tuning::writeStartupMode(0, startup_tuning::TorqueMode, 2), 0);
    EXPECT_EQ(odNumber(setIndex(0), 0x15), 1);
    EXPECT_EQ(startup_tuning::writeStartupMode(1, startup_tuning::StepResponseMode, 2), 0);
    EXPECT_EQ(odNumber(setIndex(1), 0x15), 0);
    chain->node().withModule([](ServoModule& m) { m.dictionary().find(setIndex(2), 0x15)->setNumber(1); });
    EXPECT_EQ(startup_tuning::writeStartupMode(2, startup_tuning::VelocityMode, 2), 0);
    EXPECT_EQ(odNumber(setIndex(2), 0x15), 1) << "axis 3 of a two-axis module is not written";
}

// The switch-off waits for the axis's own reply: the drive seen off, or, from
// a module that sends none, no longer than the bound.
TEST_F(StartupPdoCycleTest, TheOffReplyIsAwaitedWithinItsBound)
{
    settings[0].Values[startup_tuning::VelocitySetValue] = 300;
    switchOn(0, startup_tuning::VelocityMode);
    cycles(3);
    ASSERT_TRUE(cycle.processDataOff(0));
    const std::int16_t reply = shell::ObjTxPdo1;
    const double before = comm::host().now();
    EXPECT_TRUE(startup_tuning::awaitAxisOffReply(reply));
    EXPECT_LT(comm::host().now() - before, 0.05) << "the next reply, 10 ms on";

    // Pre-operational: no reply comes.
    ASSERT_GE(comm::PutNmtFrame(0x80, 1), 0);
    chain->step(20ms);
    comm::ClearCanFifo(reply);
    const double quiet = comm::host().now();
    EXPECT_FALSE(startup_tuning::awaitAxisOffReply(reply, 0.2));
    EXPECT_NEAR(comm::host().now() - quiet, 0.2, 0.01);
}

} // namespace
} // namespace korvane::test
