#pragma once
// The records of one CANopen servo module as the program holds it: the
// communication profile, the module record, four axes and the user value
// lists. Field order and widths are those of the device objects: the
// workspace file and the parameter upload walk the fields in this order.

#include <array>
#include <bit>
#include <cstdint>

#include <QString>
#include <QVariant>

#include "shell/core/growable_list.h"

namespace korvane::shell {

struct ServerSdoPar {
    std::uint8_t NumOfSupEntries = 0;
    std::int32_t COBIDClientToServer = 0;
    std::int32_t COBIDServertoClient = 0;
    std::uint8_t NodeIDOfSDOs = 0;
    bool operator==(const ServerSdoPar&) const = default;
};

struct PdoCommPar {
    std::uint8_t NumOfSupportedEntries = 0;
    std::int32_t COBIDusedByPDO = 0;
    std::uint8_t TransmissionType = 0;
    std::int32_t InhibitTime = 0;
    std::uint8_t CMSpriorityGroup = 0;
    bool operator==(const PdoCommPar&) const = default;
};

struct CommData {
    std::int32_t DeviceType = 0;
    std::uint8_t ErrorReg = 0;
    std::int32_t PreDefErrorField = 0;
    std::int16_t NumOfRxPdos = 0;
    std::int16_t NumOfTxPdos = 0;
    std::int16_t NumOfSyncRxPdos = 0;
    std::int16_t NumOfAsyncRxPdos = 0;
    std::int16_t NumOfSyncTxPdos = 0;
    std::int16_t NumOfAsyncTxPdos = 0;
    QString DeviceName;
    QString HWVersion;
    QString SWVersion;
    std::int32_t NodeID = 0;
    std::int32_t GuardTime = 0;
    std::uint8_t LifeTimeFactor = 0;
    std::int32_t NodeGuardingID = 0;
    std::int16_t NumOfServerSdos = 0;
    std::int16_t NumOfClientSdos = 0;
    std::uint8_t StoreLargestSupSubIndex = 0;
    std::int32_t SaveAll = 0;
    std::int32_t SaveCom = 0;
    std::int32_t SaveApp = 0;
    std::int32_t SaveManDef = 0;
    std::uint8_t RestoreLargestSupSubIndex = 0;
    std::int32_t RestoreAll = 0;
    std::int32_t RestoreCom = 0;
    std::int32_t RestoreApp = 0;
    std::int32_t RestoreManDef = 0;
    std::uint8_t NumberOfSupportedEntries = 0;
    std::int32_t ConfigDate = 0;
    std::int32_t ConfigTime = 0;
    std::int32_t StoreEDS = 0;
    std::uint8_t StorageEDSFormat = 0;
    std::int32_t COBIDEmergencyMes = 0;
    std::array<::korvane::shell::ServerSdoPar, 3> ServerSdoPar{};   // 0 and 1 used
    std::array<PdoCommPar, 5> ReceivePdo{};       // 0 to 3 used
    std::array<PdoCommPar, 5> TransmitPdo{};      // 0 to 3 used
    bool operator==(const CommData&) const = default;
};

struct AnalogOutPar {
    std::int32_t Value = 0;
    std::int32_t Adress = 0;
    std::int32_t Gain = 0;
    bool operator==(const AnalogOutPar&) const = default;
};

struct ModulData {
    QString ModelDesc;
    std::int32_t ModulType = 0;
    std::uint8_t AxesNum = 0;
    std::array<AnalogOutPar, 7> AnalogOut{};   // 0 to 5 used
    bool operator==(const ModulData&) const = default;
};

// One point of a motion profile, 12 bytes little-endian in memory and in the
// profile point files; element 0 of a profile is its header.
#pragma pack(push, 1)
struct ProfilePoint {
    std::int32_t Position = 0;       // 65536 = one turn
    std::int16_t Velocity = 0;
    std::int16_t Acceleration = 0;
    std::int16_t Torque = 0;
    std::int16_t Time = 0;
    bool operator==(const ProfilePoint&) const = default;
};
#pragma pack(pop)
static_assert(sizeof(ProfilePoint) == 12, "profile point files hold 12-byte records");
static_assert(std::endian::native == std::endian::little,
              "profile points are stored in memory order, which must be little-endian");

struct ProfileSlot {
    GrowableList<ProfilePoint> Points;
    QString Name;
    bool operator==(const ProfileSlot&) const = default;
};

struct AxisData {
    std::int32_t NumOfSetEntries = 0;
    QString Desc;
    QString PowerSectionDriveType;
    QString MotorType;
    // Set parameters
    std::int32_t MaxMotorVelocity = 0;
    std::int32_t ErrorMotorVelocity = 0;
    std::int32_t DSPComRampUp = 0;
    std::int32_t DSPComRampDown = 0;
    std::int32_t MotorTorqueLimit = 0;
    std::int32_t MotorTorquePeakLimit = 0;
    std::int32_t VelocityFilterKF1 = 0;
    std::int32_t VelocityFilterKF2 = 0;
    std::int32_t VelocityControlPGain = 0;
    std::int32_t VelocityControlIGain = 0;
    std::int32_t VelocityControlPGainOff = 0;
    std::int32_t VelocityControlIGainOff = 0;
    std::int32_t CurrentControlGain = 0;
    std::int32_t ResolverAngleOffset = 0;
    std::int32_t ResolverPoles = 0;
    std::int32_t MotorPolesToResolverPoles = 0;
    std::int32_t MaxResolverResolution = 0;
    std::int32_t SimulatedEncoderOutput = 0;
    std::int32_t MotorTurnDirection = 0;
    std::int32_t VelocityTorqueMode = 0;
    std::int32_t DriveLLScaleFactor = 0;
    std::int32_t MotorLLScaleFactor = 0;
    std::int32_t BrakeReleaseOpenTime = 0;
    std::int32_t BrakeNominalActivationTime = 0;
    std::int32_t BrakeMaximalActivationTime = 0;
    std::int32_t NumOfMotionCtrlEntries = 0;
    // Motion-control parameters
    std::int32_t MotionControlMode = 0;
    std::int32_t Position = 0;
    std::int32_t PositionToleranceWindow = 0;
    std::int32_t VelocityTorqueCom = 0;
    std::int32_t TorqueLimit = 0;
    std::int32_t Acceleration = 0;
    std::int32_t Deceleration = 0;
    std::int32_t PositionGain = 0;
    std::int32_t VariableProfSetPos = 0;
    std::int32_t ProfNum = 0;
    std::int32_t ProfVelocityScale = 0;
    std::int32_t ProfMinVelocityOutsideProf = 0;
    std::int32_t ProfDynCompTime = 0;
    std::int32_t FltShiftFact = 0;
    std::int32_t Shape = 0;
    std::int32_t SwitchTime = 0;
    std::array<ProfileSlot, 5> Profile{};   // 0 to 3 used
    bool operator==(const AxisData&) const = default;
};

// The 25 set parameters and the 16 motion-control parameters in record order,
// for code that walks them (copies, file, upload).
inline constexpr std::array<std::int32_t AxisData::*, 25> AxisSetParameters{
    &AxisData::MaxMotorVelocity, &AxisData::ErrorMotorVelocity, &AxisData::DSPComRampUp,
    &AxisData::DSPComRampDown, &AxisData::MotorTorqueLimit, &AxisData::MotorTorquePeakLimit,
    &AxisData::VelocityFilterKF1, &AxisData::VelocityFilterKF2, &AxisData::VelocityControlPGain,
    &AxisData::VelocityControlIGain, &AxisData::VelocityControlPGainOff,
    &AxisData::VelocityControlIGainOff, &AxisData::CurrentControlGain,
    &AxisData::ResolverAngleOffset, &AxisData::ResolverPoles, &AxisData::MotorPolesToResolverPoles,
    &AxisData::MaxResolverResolution, &AxisData::SimulatedEncoderOutput,
    &AxisData::MotorTurnDirection, &AxisData::VelocityTorqueMode, &AxisData::DriveLLScaleFactor,
    &AxisData::MotorLLScaleFactor, &AxisData::BrakeReleaseOpenTime,
    &AxisData::BrakeNominalActivationTime, &AxisData::BrakeMaximalActivationTime};
inline constexpr std::array<std::int32_t AxisData::*, 16> AxisMotionControlParameters{
    &AxisData::MotionControlMode, &AxisData::Position, &AxisData::PositionToleranceWindow,
    &AxisData::VelocityTorqueCom, &AxisData::TorqueLimit, &AxisData::Acceleration,
    &AxisData::Deceleration, &AxisData::PositionGain, &AxisData::VariableProfSetPos,
    &AxisData::ProfNum, &AxisData::ProfVelocityScale, &AxisData::ProfMinVelocityOutsideProf,
    &AxisData::ProfDynCompTime, &AxisData::FltShiftFact, &AxisData::Shape, &AxisData::SwitchTime};

// One entry of a user-defined value list. Value holds a QString when Type is
// 1, else a double.
struct UserPar {
    QString Name;
    QVariant Value;
    QString Unit;
    std::int32_t Index = 0;
    std::int32_t Type = 0;
    std::int32_t Safety = 0;
    double Factor = 0.0;
    QString Format;
    std::int32_t LastResult = 0;
    bool operator==(const UserPar&) const = default;
};
using UserParList = GrowableList<UserPar>;

struct StartupAxisSetting {
    std::int32_t Mode = 0;   // 0 torque, 1 velocity, 2 step response
    std::array<std::int32_t, 12> Values{};   // 0 to 9 used
    bool operator==(const StartupAxisSetting&) const = default;
};

// A version text such as SWVersion read as two numbers. `first` is left as
// the caller set it when the text has fewer than two points.
struct VersionPair {
    double first = 0.0;
    double second = 0.0;
};
void ParseVersion(VersionPair& result, const QString& version);

} // namespace korvane::shell
