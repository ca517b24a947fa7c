#pragma once
// What one tuning window holds for its axis: the chosen mode and switch
// state, the settings of the three process-data modes with their cycle
// tables, the axis's profile names and the last decoded process-data reply.
// The settings keep the names of their keys in a tuning site file.

#include <QString>

#include <array>
#include <cstdint>

namespace korvane::startup_tuning {

// Rows 1 to 10 of a cycle table are elements 0 to 9; element 10 is spare.
inline constexpr int CycleTableSize = 11;
inline constexpr int ProfileNameCount = 5;

struct Mode0GridRow {
    std::int32_t Vel = 0;
    std::int32_t VelT = 0;
    std::int32_t Trq = 0;   // raw, 32767 = 100 %
    std::int32_t TrqT = 0;
};

struct Mode1GridRow {
    std::int32_t Pos = 0;
    std::int32_t Vel = 0;
    std::int32_t T = 0;
};

struct Mode2GridRow {
    std::int32_t GridProfNum = 0;
    std::int32_t ProfScl = 0;
    std::int32_t T = 0;
};

// The decoded reply of the axis; the flags are 0 or 255.
struct RxPdoReplyData {
    std::uint8_t ReplyMode = 0;
    std::uint8_t PosOk = 0;
    std::uint8_t RefLimitSwitch = 0;
    std::uint8_t AutophaseSelected = 0;
    std::uint8_t NoProfile = 0;
    std::uint8_t RefOk = 0;
    std::uint8_t Error = 0;
    std::uint8_t AxisOn = 0;
    std::int32_t ReplyTorque = 0;     // 0.1 Nm
    std::int32_t ReplyVelocity = 0;   // rpm
    std::int32_t ReplyPosition = 0;   // counts
};

struct TuningSettings {
    std::int32_t SelectedMode = 0;   // motion-control mode 0 to 7
    std::int32_t TorqueRes = 0;      // torque of a full-scale reply, 0.1 Nm
    std::int32_t OnState = 0;        // 0 or 1

    std::int32_t allmodeKF1 = 0;
    std::int32_t allmodeKF2 = 0;
    std::int32_t allmodePgain = 0;
    std::int32_t allmodeIgain = 0;
    std::int32_t allmodePgainOff = 0;
    std::int32_t allmodeIgainOff = 0;
    std::int32_t allmodegainfactor = 0;

    std::int32_t mode0veltrqmode = 0;   // 0 velocity command, 1 torque command
    std::int32_t mode0vel = 0;
    std::int32_t mode0trq = 0;
    std::int32_t mode0TrqLim = 0;
    std::int32_t mode0filenb = 0;
    std::int32_t mode0filtm = 0;
    std::int32_t mode0refpos = 0;
    std::int32_t mode0ref = 0;
    std::array<Mode0GridRow, CycleTableSize> Mode0Grid{};
    // Current row 1 to 10, 0 while the cycle is off, and its set values.
    std::int32_t Mode0CycleRow = 0;
    std::int32_t Mode0CycleVel = 0;
    std::int32_t Mode0CycleTrq = 0;

    std::int32_t mode1shape = 0;
    std::int32_t mode1pos = 0;
    std::int32_t mode1vel = 0;
    std::int32_t mode1Acc = 0;
    std::int32_t mode1dec = 0;
    std::int32_t mode1SwitchTime = 0;
    std::int32_t mode1Pgain = 0;
    std::int32_t mode1TrqLim = 0;
    std::int32_t mode1filenb = 0;
    std::int32_t mode1filtm = 0;
    std::int32_t mode1postol = 0;
    std::int32_t mode1ref = 0;
    std::array<Mode1GridRow, CycleTableSize> Mode1Grid{};
    std::int32_t Mode1CycleRow = 0;
    std::int32_t Mode1CyclePos = 0;
    std::int32_t Mode1CycleVel = 0;

    std::int32_t mode2pos = 0;
    std::int32_t mode2posvalid = 0;
    std::int32_t mode2velscale = 0;
    std::int32_t mode2vel = 0;
    std::int32_t mode2Prof = 0;
    std::int32_t mode2TrqLim = 0;
    std::int32_t mode2postol = 0;
    std::int32_t mode2dyntm = 0;
    std::array<Mode2GridRow, CycleTableSize> Mode2Grid{};
    std::array<QString, ProfileNameCount> ProfileName{};
    std::int32_t Mode2CycleRow = 0;
    std::int32_t Mode2CycleProfNum = 0;
    std::int32_t Mode2CycleProfScl = 0;

    RxPdoReplyData RxPdoReply;
};

} // namespace korvane::startup_tuning
