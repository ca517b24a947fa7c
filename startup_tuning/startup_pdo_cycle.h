#pragma once
// The start-up window's process-data exchange with the drives. Each cycle of
// an axis takes the axis's latest reply (actual values, error and enabled
// bits), works out the command from the axis's mode, settings and step
// response, switches the axis off when the drive reports an error, and sends
// the command while process data is on for the axis and the command differs
// from the last one the adapter took. A command the adapter refused counts as
// not sent, so it goes out again in the next cycle; a disabling one never
// waits behind enabling ones still queued for a busy bus. The drive keeps the
// last command it took: process data going off withdraws one that enabled it.

#include "comm/can_messages.h"
#include "shell/core/workspace_data.h"
#include "startup_tuning/axis_off_reply.h"
#include "startup_tuning/startup_step_response.h"

#include <array>
#include <cstdint>
#include <optional>

namespace korvane::startup_tuning {

// AxisState values.
inline constexpr std::int32_t AxisOff = 0;
inline constexpr std::int32_t AxisOn = 1;
inline constexpr std::int32_t AxisStepping = 2;

// Start-up modes.
inline constexpr std::int32_t TorqueMode = 0;
inline constexpr std::int32_t VelocityMode = 1;
inline constexpr std::int32_t StepResponseMode = 2;

// The drive's VelocityTorqueMode for a start-up mode: 1 (torque command) in
// the torque mode, else 0.
constexpr std::int32_t velocityTorqueMode(std::int32_t mode) { return mode == TorqueMode ? 1 : 0; }

// Indices in the axis's start-up values besides the steps.
inline constexpr int TorqueSetValue = 0;    // 0.1 %
inline constexpr int VelocitySetValue = 1;  // rpm
inline constexpr int TorqueLimitValue = 9;  // 0.1 %

using CommandFrame = std::array<std::uint8_t, 8>;

// The CAN objects the commands of axis a (0..2) go out on and its replies come in on.
std::int16_t commandObject(int a);
std::int16_t replyObject(int a);

struct StartupAxisExchange {
    std::int32_t AxisState = AxisOff;
    bool PdoOn = false;
    // From the replies.
    std::int32_t ActualPosition = 0;   // counts
    std::int32_t ActualVelocity = 0;   // rpm
    std::int32_t ActualTorque = 0;     // 0.1 Nm
    bool ErrorFlag = false;
    bool EnabledFlag = false;
    // Set by a switch-off on a drive error, kept while the axis stays off.
    bool ErrorLatch = false;
    StepResponse Step;
    // The first four bytes of the command the adapter last took; none after
    // process data was off, so that the next command goes out whatever it is.
    std::optional<std::array<std::uint8_t, 4>> LastSent;
    // The disabling command that withdraws an enabling one while the adapter
    // has not yet taken it.
    std::optional<CommandFrame> Withdrawal;
    // The last disabling command built for the axis.
    CommandFrame Disabling{};
    // Switched off without a reply showing it off, and kept by the user: the
    // disabling command goes out again each cycle until a reply shows it off.
    bool OffUnconfirmed = false;
    // Whose reply that is: one that follows a disable the module at the node took.
    DisableToModule ToModule;
    // The drive's VelocityTorqueMode as the window's last successful write
    // left it, and the connection it was written at; none before one.
    // Commands go out only in this mode, and only there: a window kept open
    // while the node, bit rate or port moved knows nothing of the drive there.
    std::optional<std::int32_t> ModeInDrive;
    std::optional<comm::AdapterOpening> ModeWrittenAt;
    void modeWritten(std::int32_t velocityTorqueMode)
    {
        ModeInDrive = velocityTorqueMode;
        ModeWrittenAt = comm::LastConnection();
    }
    bool driveHasMode(std::int32_t velocityTorqueMode) const
    {
        return ModeInDrive == velocityTorqueMode && ModeWrittenAt == comm::LastConnection();
    }
};

class StartupPdoCycle {
public:
    static constexpr int AxisCount = 3;

    StartupAxisExchange& axis(int a) { return axes_.at(static_cast<std::size_t>(a)); }
    const StartupAxisExchange& axis(int a) const { return axes_.at(static_cast<std::size_t>(a)); }

    // One cycle of axis a (0..2). `torqueRes` is the torque in 0.1 Nm that a
    // full-scale reply torque stands for. No command is sent while the
    // setting's mode is not the one the drive has (`ModeInDrive`). Without
    // `readReply` the axis's reply is left to another reader: its object
    // keeps one frame, which a read takes.
    void exchange(int a, const shell::StartupAxisSetting& setting, std::int32_t torqueRes, bool readReply);

    // Switches process data off for axis a. When the last command the
    // adapter took enabled the drive, that command goes out once more without
    // the enable (again in each cycle while the adapter refuses it) and the
    // axis is off: true then.
    bool processDataOff(int a);

    // Hands a withdrawal still refused to the adapter again; true when none is left.
    bool retryWithdrawal(int a);
    // Hands the axis's last disabling command to the adapter again (pending while refused).
    void repeatDisable(int a);
    // Axis a stays switching off until a reply shows it off (see OffUnconfirmed).
    void keepSwitchingOff(int a) { axis(a).OffUnconfirmed = true; }

    // The command built in the last cycle that built one.
    const CommandFrame& commandFrame() const { return command_; }

private:
    // Takes axis a's reply: its byte 0, and its actual values when it is a
    // reply of this exchange's mode; none without a reply.
    std::optional<std::uint8_t> takeReply(StartupAxisExchange& axis, int a, std::int32_t torqueRes);
    void sendWithdrawal(StartupAxisExchange& axis, int a);
    // Hands a command of axis a to the adapter; true when it took it (a
    // disabling one first takes back what still waits before it).
    bool handOver(int a, CommandFrame frame);

    std::array<StartupAxisExchange, AxisCount> axes_{};
    CommandFrame command_{};
};

} // namespace korvane::startup_tuning
