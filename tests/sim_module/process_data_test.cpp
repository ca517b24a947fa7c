// The axes under process data: receive PDOs that enable and command the
// axes in operational, and what the axes then do on the module's clock, seen
// through SDO reads, the transmit PDOs and the emergencies.

#include "module_fixture.h"

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

namespace korvane::test {
namespace {

using sim::vok::AxisMechanics;

constexpr uint16_t kSet = 0x2010;
constexpr uint16_t kStatus = 0x2110;
constexpr uint32_t kVelocityMode = 0;
constexpr uint32_t kTorqueMode = 1;

class ProcessDataTest : public ModuleTest {
protected:
    // Boots the module (3 axes) and makes it operational.
    void operational(ModuleConfig config)
    {
        start(std::move(config));
        EXPECT_TRUE(nmt(0x01, 1).empty());
    }
    void operational() { operational(defaultConfig()); }

    // The command the start-up window sends: enable, torque limit (127 = 100 %), set value.
    static Frame command(int axis, bool enable, int16_t value, uint8_t limit = 127, uint8_t mode = 0)
    {
        return frame(uint32_t(0x201 + 0x100 * axis), {uint8_t((enable ? 0x80 : 0) | mode), limit, uint8_t(value),
                                                      uint8_t(uint16_t(value) >> 8), 0, 0, 0, 0});
    }
    void set(int axis, uint8_t sub, int32_t value)
    {
        ASSERT_EQ(writeValue(uint16_t(kSet + 0x10 * axis), sub, uint32_t(value)), 0u) << "sub " << int(sub);
    }
    int32_t actual(int axis, uint8_t sub) { return int32_t(readValue(uint16_t(kStatus + 0x10 * axis), sub)); }
    int32_t velocity(int axis = 0) { return actual(axis, 4); }
    int32_t torque(int axis = 0) { return actual(axis, 5); }
    bool enabled(int axis = 0) { return !(readValue(0x2100, 4) & (1u << axis)); }
    bool errorLine(int axis = 0) { return !(readValue(0x2100, 4) & (1u << (axis + 3))); }
    // Writing 0 clears the error word; the module reports it with an emergency besides the answer.
    void clearError(int axis)
    {
        const std::string frames = describe(exchange(sdoRequest(sdoId(), 0x23, uint16_t(kStatus + 0x10 * axis), 1, 0)));
        EXPECT_NE(frames.find("581 60"), std::string::npos) << frames;
    }
    // Byte 0 of the axis's transmit PDO, asked for by a remote request.
    int replyFlags(int axis = 0)
    {
        const auto frames = exchange(Frame::request(uint32_t(0x181 + 0x100 * axis), 8), 2ms);
        return frames.size() == 1 ? frames[0].data[0] : -1;
    }
};
KORVANE_MODULE_PATHS(ProcessDataTest);

TEST_P(ProcessDataTest, VelocityFollowsTheRampToTheSetValue)
{
    // DSPComRampUp and Down: positive rpm per 111 us, negative rpm per 0.1 s, 0 no ramp.
    const struct {
        int32_t ramp;
        double rpmPerSecond; // 0: the loop alone
    } cases[] = {{-1000, 10000.0}, {-250, 2500.0}, {0, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ramp);
        operational();
        set(0, 0x06, c.ramp);
        set(0, 0x07, c.ramp);
        EXPECT_TRUE(exchange(command(0, true, 1000)).empty());
        if (c.rpmPerSecond == 0) {
            wait(10ms);
            EXPECT_GT(velocity(), 500) << "without a ramp only the loop holds the axis back";
        }
        int32_t last = 0;
        for (int step = 1; step <= 4 && c.rpmPerSecond > 0; ++step) {
            wait(10ms);
            const int32_t v = velocity();
            // Every SDO exchange lets 10 ms pass: the axis has run 20 ms more each time.
            const double ramp = c.rpmPerSecond * 0.02 * step;
            EXPECT_LE(v, ramp + 1) << "never ahead of the ramp";
            if (step > 1) {
                EXPECT_GE(v, ramp - c.rpmPerSecond * 0.015) << "once under way, less than 15 ms behind it";
            }
            EXPECT_GT(v, last);
            last = v;
        }
        wait(1s);
        EXPECT_EQ(velocity(), 1000);
        // Down again, with the same ramp.
        EXPECT_TRUE(exchange(command(0, true, 0)).empty());
        if (c.rpmPerSecond > 0) {
            EXPECT_GE(velocity(), 1000 - c.rpmPerSecond * 0.01 - 1);
        }
        wait(1s);
        EXPECT_EQ(velocity(), 0);
    }
}

TEST_P(ProcessDataTest, AHigherGainRespondsFaster)
{
    // The same step without a ramp, once with each P-gain the tuning window may write.
    auto run = [&](int32_t pGain) {
        operational();
        set(0, 0x06, 0);
        set(0, 0x0C, pGain);
        EXPECT_TRUE(exchange(command(0, true, 200), 5ms).empty());
        return velocity();
    };
    const int32_t soft = run(5);
    const int32_t firm = run(20);
    EXPECT_GT(soft, 20);
    EXPECT_GT(firm, soft + 40) << "soft " << soft << ", firm " << firm;

    // The I-gain takes out what friction leaves behind.
    operational();
    set(0, 0x06, 0);
    set(0, 0x0C, 5);
    set(0, 0x0D, 0);
    EXPECT_TRUE(exchange(command(0, true, 200)).empty());
    wait(2s);
    EXPECT_LT(velocity(), 190) << "P alone leaves an error against friction and damping";
    set(0, 0x0D, 5);
    wait(2s);
    EXPECT_EQ(velocity(), 200);
}

TEST_P(ProcessDataTest, TorqueModeAcceleratesTheInertiaAgainstFriction)
{
    // 100 % torque is the axis's torque scale, 409.6 Nm.
    const struct {
        double inertia;     // kg m^2
        int16_t setValue;   // of 32767
        uint8_t limit;      // of 127
        double torque;      // Nm expected
    } cases[] = {
        {0.065, 3277, 127, 40.964},
        {0.130, 3277, 127, 40.964},
        {0.065, -3277, 127, -40.964},
        {0.065, 32767, 16, 409.6 * 16 / 127},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inertia << " kg m^2, " << c.setValue << " limited to " << int(c.limit));
        ModuleConfig config = defaultConfig();
        config.mechanics.inertia = c.inertia;
        operational(config);
        set(0, 0x15, kTorqueMode);
        send(command(0, true, c.setValue, c.limit));
        wait(100ms);
        const int32_t v = velocity();
        EXPECT_NEAR(torque(), c.torque * 10, 1) << "tenths of Nm";
        // From rest, against Coulomb friction Fc and damping B: v(t) = (T - Fc) / B (1 - e^(-t B' / J)).
        const AxisMechanics& m = config.mechanics;
        const double bPerRad = m.damping * 60.0 / (2 * std::numbers::pi);
        const double t = 0.1;
        const double expected = std::copysign((std::abs(c.torque) - m.friction) / m.damping, c.torque)
                                * (1 - std::exp(-t * bPerRad / c.inertia));
        EXPECT_NEAR(v, expected, std::abs(expected) * 0.01 + 1);
    }
}

TEST_P(ProcessDataTest, ACommandEnablesOnlyAnAxisWithoutError)
{
    operational();
    module->setAxisErrorWord(0, 0x4);
    EXPECT_EQ(describe(wait(1ms)), "081 01 10 81 04 00 00 00 00");
    EXPECT_TRUE(errorLine());
    EXPECT_TRUE(exchange(command(0, true, 500)).empty());
    EXPECT_FALSE(enabled()) << "refused";
    EXPECT_EQ(replyFlags(), 0x40);
    wait(100ms);
    EXPECT_EQ(velocity(), 0);

    clearError(0);
    EXPECT_FALSE(errorLine());
    EXPECT_FALSE(enabled()) << "clearing the error does not enable";
    EXPECT_TRUE(exchange(command(0, true, 500)).empty());
    EXPECT_TRUE(enabled());
    EXPECT_EQ(replyFlags(), 0x80);
    EXPECT_FALSE(enabled(1)) << "the other axes stay off";
    wait(1s);
    EXPECT_EQ(velocity(), 500);
}

TEST_P(ProcessDataTest, AnErrorDisablesTheAxisUntilACommandEnablesItAgain)
{
    operational();
    send(command(1, true, 1500));
    wait(1s);
    EXPECT_EQ(velocity(1), 1500);
    EXPECT_EQ(replyFlags(1), 0x80);

    module->setAxisErrorWord(1, 0x1);
    wait(1ms);
    EXPECT_FALSE(enabled(1));
    EXPECT_TRUE(errorLine(1));
    EXPECT_EQ(replyFlags(1), 0x40);
    EXPECT_EQ(torque(1), 0);
    const int32_t coasting = velocity(1);
    EXPECT_GT(coasting, 0);
    EXPECT_LT(coasting, 1500) << "friction slows the axis down";
    clearError(1);
    wait(10s);
    EXPECT_EQ(velocity(1), 0) << "it coasts to a stop and stays off";
    EXPECT_FALSE(enabled(1));

    send(command(1, true, 1000));
    EXPECT_TRUE(enabled(1));
}

TEST_P(ProcessDataTest, CommandsCountOnlyInOperationalOnAValidReceivePdo)
{
    const struct {
        const char* name;
        std::function<void()> before; // from operational
        uint32_t id = 0x201;
        uint8_t length = 8;
    } cases[] = {
        {"pre-operational", [this] { nmt(0x80, 1); }},
        {"stopped", [this] { nmt(0x02, 1); }},
        {"PDO not valid", [this] { EXPECT_EQ(writeValue(0x1400, 1, 0x80000201), 0u); }},
        {"PDO moved", [this] { EXPECT_EQ(writeValue(0x1400, 1, 0x222), 0u); }},
        {"too short", [] {}, 0x201, 7},
        {"another node's", [] {}, 0x202},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        operational();
        c.before();
        Frame f = command(0, true, 1000);
        f.id = c.id;
        f.length = c.length;
        send(f);
        wait(200ms);
        // Stopped answers no SDO: look from pre-operational (the axis would still coast).
        nmt(0x80, 1);
        EXPECT_EQ(velocity(), 0);
        EXPECT_FALSE(enabled());
    }

    // A moved PDO is heard on its new identifier.
    operational();
    EXPECT_EQ(writeValue(0x1400, 1, 0x222), 0u);
    send(frame(0x222, {0x80, 127, 0xE8, 0x03, 0, 0, 0, 0}));
    EXPECT_TRUE(enabled());

    // Leaving operational switches the axes off.
    for (const uint8_t leave : {uint8_t(0x80), uint8_t(0x02), uint8_t(0x82)}) {
        SCOPED_TRACE(int(leave));
        operational();
        send(command(2, true, 1000));
        EXPECT_TRUE(enabled(2));
        nmt(leave, 0);
        wait(100ms);
        EXPECT_FALSE(enabled(2));
    }

    // Two receive PDOs given one identifier both take its commands, the later one too.
    operational();
    EXPECT_EQ(writeValue(0x1401, 1, 0x401), 0u);
    send(command(2, true, 1000));
    EXPECT_TRUE(enabled(1));
    EXPECT_TRUE(enabled(2));
    send(command(2, false, 0));
    EXPECT_FALSE(enabled(1));
    EXPECT_FALSE(enabled(2));
}

TEST_P(ProcessDataTest, ACommandShowsInTheObjectsItsPdoIsMappedOnto)
{
    constexpr uint16_t kMotion = 0x2031;   // the third axis's motion-control objects
    constexpr uint32_t kThirdAxis = 0x401;
    const std::vector<uint8_t> subs{0x02, 0x04, 0x05, 0x0B, 0x0C};
    const struct {
        const char* name;
        std::vector<uint8_t> data;
        std::map<uint8_t, int32_t> shown;   // sub, value; the other subs keep their values
    } cases[] = {
        {"mode 0", {0x80, 90, 0x18, 0xFC, 9, 0, 0, 0}, {{0x05, 90}, {0x04, -1000}}},
        {"mode 1", {0x81, 64, 0xE8, 0x03, 0x10, 0x27, 0, 0}, {{0x05, 64}, {0x02, 10000}}},
        {"mode 2", {0x22, 127, 50, 200, 0xF0, 0xD8, 0xFF, 0xFF}, {{0x05, 127}, {0x02, -10000}, {0x0B, 50}, {0x0C, 200}}},
        {"too short", {0x80, 90, 0x18, 0xFC, 9, 0, 0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        operational();
        std::map<uint8_t, int32_t> before;
        for (const uint8_t sub : subs)
            before[sub] = int32_t(readValue(kMotion, sub));
        send(frame(kThirdAxis, c.data));
        for (const uint8_t sub : subs) {
            const auto shown = c.shown.find(sub);
            EXPECT_EQ(int32_t(readValue(kMotion, sub)), shown == c.shown.end() ? before[sub] : shown->second)
                << "sub " << int(sub);
        }
    }
}

TEST_P(ProcessDataTest, ModesHandTheAxisFromOneLoopToTheOther)
{
    operational();
    ASSERT_EQ(writeValue(0x2011, 0x06, 2), 0u);
    ASSERT_EQ(writeValue(0x2011, 0x07, 2), 0u);
    ASSERT_EQ(writeValue(0x2011, 0x08, 30), 0u);
    ASSERT_EQ(writeValue(0x2011, 0x03, 100), 0u);
    send(command(0, true, 1000));
    wait(1s);
    ASSERT_EQ(velocity(), 1000);
    // Mode 1 to position 0 at 500 rpm: the set point takes over at the
    // axis's position and comes back.
    send(command(0, true, 500, 127, 1));
    wait(5s);
    EXPECT_NEAR(actual(0, 3), 0, 100);
    EXPECT_EQ(velocity(), 0);
    EXPECT_EQ(replyFlags() & 0x88, 0x88);
    EXPECT_TRUE(enabled());
    send(command(0, true, 1000));
    wait(1s);
    EXPECT_EQ(velocity(), 1000);
    EXPECT_EQ(replyFlags() & 0x08, 0) << "mode 0 reports no position";
}

TEST_P(ProcessDataTest, AnOverloadStopsTheAxisWithAnEmergency)
{
    // 20 % of 409.6 Nm is 3.3 times the motor's 25 Nm and 13.2 A of the drive's
    // current: the motor load (time constant 10 s) passes 100 % after about
    // 1 s; with 5 A nominal the drive's (2 s) after about 0.3 s.
    const struct {
        const char* name;
        double nominalCurrent; // A
        int32_t motorScale;
        int32_t driveScale;
        Nanoseconds quiet;   // nothing yet
        Nanoseconds trip;    // stopped by then
        std::string emergency;
    } cases[] = {
        {"motor", 50, 1000, 1000, 900ms, 1100ms, "081 01 10 81 08 00 00 00 00"},
        {"motor, larger scale", 50, 2000, 1000, 4500ms, 5000ms, "081 01 10 81 08 00 00 00 00"},
        {"drive", 5, 1000, 1000, 250ms, 400ms, "081 01 10 81 10 00 00 00 00"},
        {"motor protection off", 50, -1000, 1000, 20s, 20s, ""},
        {"drive protection off", 5, 1000, -1000, 900ms, 1100ms, "081 01 10 81 08 00 00 00 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleConfig config = defaultConfig();
        // A small motor on a large drive.
        config.mechanics.nominalTorque = 25;
        config.mechanics.nominalCurrent = c.nominalCurrent;
        operational(config);
        set(0, 0x15, kTorqueMode);
        set(0, 0x16, c.driveScale);
        set(0, 0x17, c.motorScale);
        send(command(0, true, 6553));
        EXPECT_EQ(describe(wait(c.quiet)), "");
        EXPECT_TRUE(enabled());
        const std::string seen = describe(wait(c.trip - c.quiet));
        EXPECT_EQ(seen, c.emergency);
        EXPECT_EQ(enabled(), c.emergency.empty());
        if (c.emergency.empty())
            EXPECT_GT(actual(0, 6), 1000) << "over 100 % and still running";
        else
            EXPECT_EQ(torque(), 0);
    }
}

TEST_P(ProcessDataTest, ActualValuesShowThroughSdoAndTheTransmitPdo)
{
    operational();
    send(command(0, true, 1500));
    wait(2s);
    // Steady at 1500 rpm: the drive makes what friction and damping take, 2 + 15 Nm.
    EXPECT_EQ(velocity(), 1500);
    EXPECT_NEAR(torque(), 170, 1);
    EXPECT_GT(actual(0, 6), 0) << "motor load level";
    EXPECT_GT(actual(0, 7), 0) << "drive load level";
    const auto first = int32_t(readValue(kStatus, 3));
    const auto second = int32_t(readValue(kStatus, 3));
    // 10 ms at 1500 rpm: a quarter turn of 65536 counts.
    EXPECT_NEAR(second - first, 16384, 2);

    const auto frames = exchange(Frame::request(0x181, 8), 2ms);
    ASSERT_EQ(frames.size(), 1u);
    const Frame& pdo = frames[0];
    EXPECT_EQ(pdo.data[0], 0x80) << "mode 0, enabled, no error";
    EXPECT_EQ(pdo.data[1], 5) << "17 Nm of 409.6 Nm in 1/127";
    EXPECT_EQ(int16_t(pdo.data[2] | pdo.data[3] << 8), 1500);
    const auto position = int32_t(uint32_t(pdo.data[4] | pdo.data[5] << 8 | pdo.data[6] << 16 | pdo.data[7] << 24));
    EXPECT_NEAR(position - second, 16384, 2) << "10 ms after the last read";
}

TEST_P(ProcessDataTest, LoadLevelScalesSwitchTheProtectionBySign)
{
    const struct {
        bool clamp;
        int32_t written;
        uint32_t abortCode;
        int32_t stored;
    } cases[] = {
        {true, -1000, 0, -1000}, {true, 1500, 0, 1500}, {true, 0, 0, 600}, {true, -300, 0, -600},
        {true, 2500, 0, 2000},   {false, -1000, 0, -1000}, {false, 0, 0x06090030, 1000},
        {false, 599, 0x06090030, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.written << (c.clamp ? " clamped" : ""));
        ModuleConfig config = defaultConfig();
        config.clampParameters = c.clamp;
        start(config);
        for (const uint8_t sub : {uint8_t(0x16), uint8_t(0x17)}) {
            EXPECT_EQ(writeValue(kSet, sub, uint32_t(c.written)), c.abortCode);
            EXPECT_EQ(int32_t(readValue(kSet, sub)), c.stored);
        }
    }
}

// Position and profile control: the axis follows a set point under a
// position loop and reports the position reached and a missing profile.
class PositionModeTest : public ProcessDataTest {
protected:
    static constexpr uint16_t kMotion = 0x2011;
    static constexpr uint16_t kProfiles = 0x2012;

    // Operational, with a firm velocity loop and no velocity ramp, and the
    // position loop's parameters: ramps in rpm/ms, gain in 1/s, tolerance in counts.
    void positioning(int32_t gain, int32_t tolerance = 100, int32_t acceleration = 2, int32_t deceleration = 2)
    {
        operational();
        set(0, 0x06, 0);
        set(0, 0x07, 0);
        set(0, 0x0C, 20);
        set(0, 0x0D, 5);
        motion(0x03, tolerance);
        motion(0x06, acceleration);
        motion(0x07, deceleration);
        motion(0x08, gain);
    }
    void motion(uint8_t sub, int32_t value)
    {
        ASSERT_EQ(writeValue(kMotion, sub, uint32_t(value)), 0u) << "sub " << int(sub);
    }
    int32_t position() { return actual(0, 3); }
    static Frame move(int32_t target, int16_t velocity)
    {
        const auto t = uint32_t(target);
        return frame(0x201, {0x81, 127, uint8_t(velocity), uint8_t(uint16_t(velocity) >> 8), uint8_t(t),
                             uint8_t(t >> 8), uint8_t(t >> 16), uint8_t(t >> 24)});
    }
    static Frame runProfile(int profile, uint8_t scale)
    {
        return frame(0x201, {uint8_t(0x82 | profile << 4), 127, scale, 0, 0, 0, 0, 0});
    }
    // Stores profile p of axis 0: a header record, then (position, time ms) points.
    void storeProfile(int p, const std::vector<std::pair<int32_t, int16_t>>& points)
    {
        sim::vok::Bytes records(12, 0);
        for (const auto& [position, time] : points) {
            const std::vector<uint8_t> pos = le32(uint32_t(position));
            records.insert(records.end(), pos.begin(), pos.end());
            records.insert(records.end(), {0, 0, 0, 0, 0, 0, uint8_t(time), uint8_t(uint16_t(time) >> 8)});
        }
        module->dictionary().find(kProfiles, uint8_t(0x0F + 0x10 * p))->value = records;
        module->dictionary().find(kProfiles, uint8_t(0x02 + 0x10 * p))->setNumber(1);
    }
    bool positionOk() { return (replyFlags() & 0x08) != 0; }
    // Waits in steps of 50 ms for the position reached; the time it took, or none within 5 s.
    std::optional<int> msUntilPositionOk()
    {
        for (int ms = 50; ms <= 5000; ms += 50) {
            wait(48ms);   // and 2 ms for the request
            if (positionOk())
                return ms;
        }
        return std::nullopt;
    }
};
KORVANE_MODULE_PATHS(PositionModeTest);

TEST_P(PositionModeTest, ATrapezoidalMoveEndsWithinTheToleranceOfItsTarget)
{
    positioning(30);
    EXPECT_TRUE(exchange(move(2000000, 1000)).empty());
    wait(90ms);
    // 2 rpm/ms: about 200 rpm after 100 ms.
    EXPECT_GT(velocity(), 100);
    EXPECT_LT(velocity(), 300);
    EXPECT_FALSE(positionOk());
    wait(900ms);
    EXPECT_NEAR(velocity(), 1000, 60) << "the velocity of the move";
    EXPECT_FALSE(positionOk());
    int32_t top = 0;
    for (int i = 0; i < 60 && !positionOk(); ++i) {
        wait(48ms);
        top = std::max(top, velocity());
    }
    EXPECT_LT(top, 1060) << "never much beyond the commanded velocity";
    EXPECT_TRUE(positionOk());
    EXPECT_NEAR(position(), 2000000, 100);
    wait(500ms);
    EXPECT_NEAR(position(), 2000000, 100) << "held there";
    EXPECT_NEAR(velocity(), 0, 2);
    EXPECT_EQ(replyFlags() & 0x98, 0x88) << "axis on, position ok, no profile flag";

    // A new target backwards: the flag goes out until it is reached.
    EXPECT_TRUE(exchange(move(-30000, 500)).empty());
    wait(50ms);
    EXPECT_FALSE(positionOk());
    EXPECT_LT(velocity(), 0);
    ASSERT_TRUE(msUntilPositionOk());
    EXPECT_NEAR(position(), -30000, 100);
    EXPECT_TRUE(enabled());
}

TEST_P(PositionModeTest, AHigherPositionGainReachesTheTargetSooner)
{
    // A soft velocity loop lags behind the set point; the position loop makes up for it.
    auto run = [&](int32_t gain) {
        positioning(gain, 50);
        set(0, 0x0C, 3);
        EXPECT_TRUE(exchange(move(60000, 600)).empty());
        return msUntilPositionOk();
    };
    const auto soft = run(1);
    const auto firm = run(40);
    ASSERT_TRUE(firm);
    EXPECT_TRUE(!soft || *soft > *firm + 100) << "soft " << soft.value_or(-1) << " ms, firm " << *firm << " ms";
}

TEST_P(PositionModeTest, AProfileIsFollowedInTimeAtItsVelocityScale)
{
    // One turn in 500 ms (120 rpm), then standing.
    struct Case {
        uint8_t scale;
        double turnsAt250ms;
    };
    for (const Case c : {Case{100, 0.5}, Case{50, 0.25}}) {
        SCOPED_TRACE(int(c.scale));
        positioning(40);
        storeProfile(1, {{1000, 100}, {1000 + 65536, 600}, {1000 + 65536, 900}});
        EXPECT_TRUE(exchange(runProfile(1, c.scale)).empty());
        wait(240ms);
        EXPECT_NEAR(position(), c.turnsAt250ms * 65536, 3000);
        EXPECT_NEAR(velocity(), 120.0 * c.scale / 100, 15);
        EXPECT_FALSE(positionOk());
        EXPECT_EQ(replyFlags() & 0x10, 0) << "the profile exists";
        wait(2s);
        EXPECT_TRUE(positionOk());
        EXPECT_NEAR(position(), 65536, 100);
        EXPECT_NEAR(velocity(), 0, 2);
    }
}

TEST_P(PositionModeTest, AMissingProfileIsReportedAndTheAxisHolds)
{
    positioning(40);
    storeProfile(1, {{0, 0}, {65536, 500}});
    // Profile 2 is not held; profile 3 is held with a single point only.
    storeProfile(3, {{0, 0}});
    for (int profile : {2, 3}) {
        SCOPED_TRACE(profile);
        EXPECT_TRUE(exchange(runProfile(profile, 100)).empty());
        wait(300ms);
        EXPECT_EQ(replyFlags() & 0x18, 0x10) << "no profile, no position";
        EXPECT_NEAR(velocity(), 0, 2);
        EXPECT_NEAR(position(), 0, 100);
    }
    EXPECT_TRUE(exchange(runProfile(1, 100)).empty());
    wait(100ms);
    EXPECT_EQ(replyFlags() & 0x10, 0);
    EXPECT_GT(velocity(), 50);
}

} // namespace
} // namespace korvane::test
