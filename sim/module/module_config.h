#pragma once
// What one simulated VOK module is: its model, address, axes and the switches
// that make the variants a test may need.

#include "platform/user/clock.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace korvane::sim::vok {

using namespace std::chrono_literals;

enum class Model { Nerx, Ners, Nerm };

// The mechanics behind every axis of a module: motor and load as one rigid
// rotor, and the ratings its load levels are measured against.
struct AxisMechanics {
    double inertia = 0.065;       // kg m^2
    double friction = 2.0;        // Nm, Coulomb friction
    double damping = 0.01;        // Nm per rpm, viscous friction
    double torqueConstant = 6.2;  // Nm per A
    double nominalTorque = 136.5; // Nm the motor carries for good (100 % motor load): a third of the torque scale
    double nominalCurrent = 50.0; // A the drive carries for good (100 % drive load)
};

struct ModuleConfig {
    Model model = Model::Nerx;
    uint8_t nodeId = 1;
    uint8_t bitRateIndex = 2; // 0 = 1000 kbit/s ... 7 = 10 kbit/s
    int axes = 3;
    // 0 = the family's own value for the model.
    uint32_t deviceType = 0;
    std::string deviceName;
    std::string hardwareVersion = "1.00";
    std::string softwareVersion = "3.08.0010";
    int dspVersion = 308; // version x 100
    std::string startupDate = "07/2003";
    std::string customerName = "Korvane";
    std::string serialNumber = "000001";

    // Where the module keeps its non-volatile memory; empty = memory only.
    std::filesystem::path memoryFile;

    int errorHistoryCapacity = 8;   // up to 254
    int setParameterEntries = 28;   // 26, 27 or 28
    int motionControlEntries = 16;  // 13 to 16
    int programSlots = 32;
    bool softwareInputs = true;
    bool shortStringsExpedited = false;
    // Clamp written set and motion-control parameters into their ranges
    // (instead of refusing them), so the read-back can differ.
    bool clampParameters = true;
    // Resolver poles of every axis (2, 4, 6 or 8): the position objects reach
    // 2147483647 divided by the pole pairs.
    int resolverPoles = 2;
    // The resolver angle offset that auto-phasing measures on axes 1 to 3.
    std::array<int32_t, 3> phasingOffsets{1234, -2345, 3456};

    platform::Nanoseconds answerLatency = 1ms;
    platform::Nanoseconds guardAnswerDelay = 1ms;
    platform::Nanoseconds bootTime = 2s;
    platform::Nanoseconds storeTime = 100ms;
    // How often the asynchronous transmit PDOs go out in operational; 0: only
    // when requested.
    platform::Nanoseconds transmitPdoPeriod{0};

    AxisMechanics mechanics;

    // Largest file accepted by the file store objects.
    size_t maxFileSize = 64 * 1024;
};

const char* modelName(Model model);
// The device type a module of this model reports when none is configured.
uint32_t familyDeviceType(Model model);
// Bit rate in kbit/s of a bit-rate index 0..7.
int bitRateKbit(uint8_t index);

} // namespace korvane::sim::vok
