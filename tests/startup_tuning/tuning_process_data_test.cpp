// The tuning window's command frame and the decoding of the axis's reply,
// without a device.

#include "startup_tuning/tuning_process_data.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace korvane::startup_tuning {
namespace {

using Bytes = PdoFrame;

// Every case starts from default settings and compares all eight bytes, so a field that lands in
// the wrong byte shows up as well. Byte 0 holds the mode in its low three bits and the on state in
// bit 7, byte 1 holds the torque limit, and wider values go low byte first. What the other bits of
// byte 0 and bytes 2 to 7 carry depends on the mode.
TEST(TuningCommandTest, EachModeCarriesItsFieldsEachLimitedToItsRange)
{
    struct Case {
        std::string name;
        std::function<void(TuningSettings&)> set;
        Bytes expected;
    };
    const Case cases[] = {
        {"mode 0 velocity, options, on",
         [](TuningSettings& s) {
             // -1000 is 0xFC18 and goes out as 0x18, 0xFC. The torque of 5 set next must not
             // appear, because mode0veltrqmode is still 0 and selects velocity.
             s.mode0vel = -1000;
             s.mode0trq = 5;
             s.mode0TrqLim = 100;
             s.mode0filenb = 1;
             s.mode0ref = 2;
             s.OnState = 1;
             s.mode0refpos = 0x12345678;
         },
         {0x80 | 0x20 | 0x08, 100, 0x18, 0xFC, 0x78, 0x56, 0x34, 0x12}},
        {"mode 0 torque from its cycle row",
         [](TuningSettings& s) {
             s.mode0veltrqmode = 1;
             s.mode0trq = 5;
             // A cycle row other than 0 makes the cycle's torque replace mode0trq: -32767 is
             // 0x8001, sent as 0x01, 0x80, and the 5 is dropped.
             s.Mode0CycleRow = 3;
             s.Mode0CycleTrq = -32767;
         },
         {0x00, 0, 0x01, 0x80, 0, 0, 0, 0}},
        {"mode 0 velocity 40000 and torque limit 300 stay in their bytes",
         [](TuningSettings& s) {
             s.mode0vel = 40000;
             s.mode0TrqLim = 300;
             // Values are limited, not masked: 9 becomes 3 and gives 0x30, where its low two bits
             // alone would give 0x10. In the same way mode0filenb 2 becomes 1 and gives 0x08,
             // together 0x38.
             s.mode0ref = 9;
             s.mode0filenb = 2;
         },
         {0x38, 127, 0xFF, 0x7F, 0, 0, 0, 0}},
        {"mode 0 velocity -40000 and a negative limit",
         [](TuningSettings& s) {
             s.mode0vel = -40000;
             s.mode0TrqLim = -5;
             // An on state above 1 still sets only bit 7.
             s.OnState = 7;
         },
         {0x80, 0, 0x00, 0x80, 0, 0, 0, 0}},
        {"mode 1 fixed values",
         [](TuningSettings& s) {
             s.SelectedMode = 1;
             s.mode1vel = 500;
             s.mode1pos = -2;
             s.mode1ref = 1;
             s.mode1TrqLim = 127;
         },
         {0x11, 127, 0xF4, 0x01, 0xFE, 0xFF, 0xFF, 0xFF}},
        {"mode 1 cycle row values",
         [](TuningSettings& s) {
             s.SelectedMode = 1;
             s.mode1vel = 500;
             s.Mode1CycleRow = 1;
             // 50000 is limited to 32767, so the cycle's value gets the same range check as a
             // fixed one.
             s.Mode1CycleVel = 50000;
             s.Mode1CyclePos = 1000;
         },
         {0x01, 0, 0xFF, 0x7F, 0xE8, 0x03, 0, 0}},
        {"mode 2 minimum velocity 200, scale 50",
         [](TuningSettings& s) {
             s.SelectedMode = 2;
             s.mode2vel = 200;
             s.mode2velscale = 50;
             // The profile sits in bits 4 and 5 and mode2posvalid in bit 3, so byte 0 is 0x10 +
             // 0x08 + 2 = 0x1A. Scale and velocity take one byte each, 0x32 and 0xC8.
             s.mode2Prof = 1;
             s.mode2posvalid = 1;
             s.mode2pos = 256;
         },
         {0x1A, 0, 0x32, 0xC8, 0x00, 0x01, 0, 0}},
        {"mode 2 profile 7, scale 150, velocity 300 do not spill",
         [](TuningSettings& s) {
             s.SelectedMode = 2;
             // Profile 7 is limited to 3, which gives 0x30 + 2 = 0x32 and leaves bit 3 and the
             // bits above 5 alone.
             s.mode2Prof = 7;
             s.mode2velscale = 150;
             s.mode2vel = 300;
             s.mode2TrqLim = 1000;
         },
         {0x32, 127, 100, 255, 0, 0, 0, 0}},
        {"mode 2 cycle row: its profile and scale, negatives at 0",
         [](TuningSettings& s) {
             s.SelectedMode = 2;
             s.mode2Prof = 1;
             s.mode2velscale = 40;
             // The row replaces the fixed profile 1 and scale 40. Both would show in the frame if
             // they were still used, as 0x10 in byte 0 and 40 in byte 2.
             s.Mode2CycleRow = 2;
             s.Mode2CycleProfNum = -1;
             s.Mode2CycleProfScl = -9;
             s.OnState = 1;
         },
         {0x82, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TuningSettings s;
        c.set(s);
        EXPECT_EQ(tuningCommand(s), c.expected);
    }
}

TEST(TuningReplyTest, FlagsFollowTheReplysOwnModeAndOtherModesChangeNothing)
{
    struct Case {
        std::uint8_t status;
        // Expected flags in lamp order: on, error, ref ok, pos ok, limit, autophase, no profile.
        std::array<std::uint8_t, 7> flags;
    };
    const Case cases[] = {
        {0x08, {0, 0, 0, 0, 0, 255, 0}},   // mode 0: bit 3 is "Autophase sel."
        {0x09, {0, 0, 0, 255, 0, 0, 0}},   // mode 1: bit 3 is "Pos. ok"
        {0x19, {0, 0, 0, 255, 255, 0, 0}},
        {0x12, {0, 0, 0, 0, 0, 0, 255}},   // mode 2: bit 4 is "No profile exist"
        {0xE0, {255, 255, 255, 0, 0, 0, 0}},
        {0xFA, {255, 255, 255, 255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.status));
        RxPdoReplyData reply;
        // These four flags share status bits 3 and 4 between the modes. They start lit so that a
        // flag the reply's mode does not have must be cleared, not merely left alone.
        reply.PosOk = 255;
        reply.AutophaseSelected = 255;
        reply.NoProfile = 255;
        reply.RefLimitSwitch = 255;
        ASSERT_TRUE(decodeTuningReply({c.status, 0, 0, 0, 0, 0, 0, 0}, 0, reply));
        EXPECT_EQ(reply.ReplyMode, c.status & 7);
        const std::array<std::uint8_t, 7> got{reply.AxisOn, reply.Error, reply.RefOk, reply.PosOk,
                                              reply.RefLimitSwitch, reply.AutophaseSelected, reply.NoProfile};
        EXPECT_EQ(got, c.flags);
    }

    RxPdoReplyData reply;
    reply.ReplyPosition = 77;
    // Modes 3 to 7 are refused. The status has all its upper bits set and the position bytes are
    // not 0, so a partial decode would change AxisOn or the 77.
    for (std::uint8_t mode = 3; mode < 8; ++mode)
        EXPECT_FALSE(decodeTuningReply({std::uint8_t(0xF8 | mode), 1, 2, 3, 4, 5, 6, 7}, 1000, reply));
    EXPECT_EQ(reply.ReplyPosition, 77);
    EXPECT_EQ(reply.AxisOn, 0);
}

TEST(TuningReplyTest, TorqueIsScaledWideAndRoundedVelocityAndPositionAreSigned)
{
    struct Case {
        std::uint8_t torqueByte;
        std::int32_t torqueRes;
        std::int32_t expected;
    };
    const Case cases[] = {
        {0x80, 1000, -1008},              // -128 * 1000 / 127 = -1007.87
        {0x7F, 1000, 1000},
        {0x01, 63, 0},                    // 0.496
        {0x01, 64, 1},                    // 0.504
        {0xFF, 64, -1},
        {100, 30'000'000, 23'622'047},    // the product 3e9 is beyond 32 bits
        {0x80, 2'000'000'000, -2'015'748'031},
        {0x80, -2'147'483'647 - 1, 2'147'483'647},   // beyond the 32-bit result: its limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.torqueByte) + " x " + std::to_string(c.torqueRes));
        RxPdoReplyData reply;
        // A start value that no case expects, so the case expecting 0 passes only if the torque is
        // really written.
        reply.ReplyTorque = 12345;
        ASSERT_TRUE(decodeTuningReply({0x01, c.torqueByte, 0x18, 0xFC, 0xFE, 0xFF, 0xFF, 0x80}, c.torqueRes, reply));
        EXPECT_EQ(reply.ReplyTorque, c.expected);
        EXPECT_EQ(reply.ReplyVelocity, -1000);
        // The last four bytes are the position, low byte first. The top byte 0x80 makes it
        // negative, -2130706434.
        EXPECT_EQ(reply.ReplyPosition, std::int32_t(0x80FFFFFEu));
    }
}

} // namespace
} // namespace korvane::startup_tuning
