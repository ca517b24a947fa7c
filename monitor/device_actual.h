#pragma once
// The status and actual values of the device. The device poll reads them,
// slow ones on every tenth working pass; the upload of all parameters fills
// DSPVersion and ModulText.

#include <QString>

#include <array>
#include <cstdint>

namespace korvane::monitor {

struct AxisActual {
    std::int32_t ErrorRegister = 0;              // 0x2110 + 0x10 * axis sub 1, slow
    std::int32_t WarningRegister = 0;            // sub 2, slow
    std::int32_t Position = 0;                   // sub 3
    std::int32_t Velocity = 0;                   // sub 4
    std::int32_t Torque = 0;                     // sub 5
    std::int32_t MotorLoadLevel = 0;             // sub 6, slow
    std::int32_t PWRSectionDriveLoadLevel = 0;   // sub 7, slow
    std::int32_t PWRWaterValveOutput = 0;        // sub 8, slow
    std::int32_t TorqueRes = 0;                  // sub 9
};

struct ActualData {
    std::int32_t ModulStatus1 = 0;      // 0x2100 sub 1: the module's error bits
    std::int32_t ModulStatus2 = 0;      // 0x2100 sub 2: the module's warning bits
    std::int32_t DSPVersion = 0;        // 0x2100 sub 3
    std::array<QString, 3> ModulText;   // 0x2101 subs 1 to 3, 16 characters each, blank-padded
    std::int32_t DeviceClock = 0;       // 0x2000 sub 4, seconds on the device time scale
    std::int32_t DigitalOutValue = 0;   // 0x2100 sub 4
    std::int32_t DigitalInpValue = 0;   // 0x2100 sub 5
    // Element 0 the count of configuration words that follow (0x2007, 0x2008, 0x2009).
    std::array<std::int32_t, 6> DigitalOut{};    // 0 to 4 used
    std::array<std::int32_t, 8> DigitalInp{};    // 0 to 6 used
    std::array<std::int32_t, 3> SoftwareInp{};   // 0 and 1 used
    std::array<AxisActual, 4> Axis{};
    // 0x2111 + 0x10 * (AutoPhaseAxis - 1) subs 1 to 4, while an auto-phasing runs.
    std::array<std::int32_t, 4> AutoPhaseStatus{};
    // The presence read that opens each poll pass: when a module of a known
    // type last answered it (program clock, seconds) and how many passes in
    // a row have found none since.
    double DeviceAnsweredAt = 0.0;
    int PassesWithoutDevice = 0;
};

} // namespace korvane::monitor
