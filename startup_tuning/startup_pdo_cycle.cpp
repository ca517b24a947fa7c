#include "startup_tuning/startup_pdo_cycle.h"

#include "comm/can_messages.h"
#include "platform/user/clock.h"
#include "startup_tuning/axis_off_reply.h"
#include "startup_tuning/tuning_process_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace korvane::startup_tuning {

namespace {

constexpr std::uint8_t EnableBit = 0x80;
constexpr std::uint8_t ErrorBit = 0x40;
// A reply with either of these bits set is not the one this exchange reads.
constexpr std::uint8_t ForeignReplyBits = 0x03;

std::int32_t roundEven(double value) { return static_cast<std::int32_t>(std::nearbyint(value)); }

std::int16_t toInt16(double value)
{
    const double low = std::numeric_limits<std::int16_t>::min();
    const double high = std::numeric_limits<std::int16_t>::max();
    return static_cast<std::int16_t>(std::clamp(std::nearbyint(value), low, high));
}

} // namespace

std::int16_t commandObject(int a) { return static_cast<std::int16_t>(comm::ObjRxPdo1 + a); }

std::int16_t replyObject(int a) { return static_cast<std::int16_t>(comm::ObjTxPdo1 + a); }

std::optional<std::uint8_t> StartupPdoCycle::takeReply(StartupAxisExchange& axis, int a, std::int32_t torqueRes)
{
    tCANmsg reply{};
    if (comm::GetCanMessageTm(replyObject(a), &reply, sizeof reply) <= 0)
        return std::nullopt;
    // A reply in a position mode (one the axis's tuning window left in the
    // drive) carries no values this exchange shows, but still tells the axis off.
    if ((reply.data[0] & ForeignReplyBits) != 0)
        return reply.data[0];
    std::int32_t position = 0;
    std::memcpy(&position, &reply.data[4], sizeof position);
    axis.ActualPosition = position;
    axis.ActualTorque = replyTorque(reply.data[1], torqueRes);
    axis.ActualVelocity = static_cast<std::int16_t>(reply.data[2] | reply.data[3] << 8);
    axis.ErrorFlag = (reply.data[0] & ErrorBit) != 0;
    axis.EnabledFlag = (reply.data[0] & EnableBit) != 0;
    return reply.data[0];
}

void StartupPdoCycle::exchange(int a, const shell::StartupAxisSetting& setting, std::int32_t torqueRes, bool readReply)
{
    StartupAxisExchange& axis = this->axis(a);
    const std::optional<std::uint8_t> replied = readReply ? takeReply(axis, a, torqueRes) : std::nullopt;
    if (axis.OffUnconfirmed && replied && replyShowsAxisOff(*replied) && axis.ToModule.replyAnswersIt())
        axis.OffUnconfirmed = false;

    bool enable = false;
    double setValue = 0.0;
    switch (setting.Mode) {
    case TorqueMode:
    case VelocityMode:
        setValue = setting.Mode == TorqueMode ? setting.Values[TorqueSetValue] * 32767.0 / 1000.0
                                              : setting.Values[VelocitySetValue];
        if (axis.AxisState > AxisOff)
            axis.AxisState = AxisOn;
        enable = axis.AxisState != AxisOff;
        break;
    case StepResponseMode:
        if (axis.AxisState == AxisOff) {
            axis.Step.stop();
        } else if (axis.AxisState == AxisOn) {
            axis.Step.start(platform::clockSeconds());
            axis.AxisState = AxisStepping;
            enable = true;
        } else {
            // A step goes out when it begins, and once more when process data
            // comes back in the middle of one (nothing was sent since).
            const auto step = axis.Step.advance(setting.Values, platform::clockSeconds());
            if (!step && axis.LastSent && axis.PdoOn)
                return;
            setValue = step ? *step : axis.Step.current(setting.Values);
            enable = true;
        }
        break;
    default:
        break;
    }

    if (!axis.ErrorLatch && axis.ErrorFlag && axis.AxisState != AxisOff) {
        axis.AxisState = AxisOff;
        enable = false;
        axis.ErrorLatch = true;
    }
    if (axis.AxisState != AxisOff)
        axis.ErrorLatch = false;

    // No command of the setting goes out with process data off, nor while the
    // drive would run its set value as a command of another mode: a disable
    // still refused, or one not yet seen to switch the axis off, keeps going out.
    const bool modeInDrive = axis.driveHasMode(velocityTorqueMode(setting.Mode));
    if (!axis.PdoOn || !modeInDrive) {
        if (axis.OffUnconfirmed)
            axis.Withdrawal = axis.Disabling;
        if (axis.Withdrawal)
            sendWithdrawal(axis, a);
        if (!axis.PdoOn)
            axis.LastSent.reset();
        return;
    }
    // The command below goes out in any case: none was sent since process
    // data came back, and a withdrawal still refused never goes out after it.
    axis.Withdrawal.reset();
    axis.OffUnconfirmed = false;

    command_ = {};
    command_[0] = enable ? EnableBit : 0;
    command_[1] = static_cast<std::uint8_t>(std::clamp(roundEven(setting.Values[TorqueLimitValue] * 127.0 / 1000.0), 0, 127));
    const auto value = static_cast<std::uint16_t>(toInt16(setValue));
    command_[2] = static_cast<std::uint8_t>(value & 0xFF);
    command_[3] = static_cast<std::uint8_t>(value >> 8);
    if (!enable)
        axis.Disabling = command_;

    const std::array<std::uint8_t, 4> head{command_[0], command_[1], command_[2], command_[3]};
    if (axis.LastSent == head)
        return;
    if (handOver(a, command_))
        axis.LastSent = head;
}

bool StartupPdoCycle::handOver(int a, CommandFrame frame)
{
    // A disabling command takes back the enabling ones still waiting for the bus.
    const bool disabling = (frame[0] & EnableBit) == 0;
    const std::int16_t taken = disabling ? comm::WriteDisablingCommand(commandObject(a), frame.data())
                                         : comm::WriteCanObject(commandObject(a), frame.data());
    if (taken <= 0)
        return false;
    axis(a).ToModule.commandTaken(disabling);
    return true;
}

bool StartupPdoCycle::processDataOff(int a)
{
    StartupAxisExchange& axis = this->axis(a);
    axis.PdoOn = false;
    // Process data given back sends its command again, also when no cycle
    // ran meanwhile (none runs while no module is known).
    const auto last = std::exchange(axis.LastSent, std::nullopt);
    if (!last || ((*last)[0] & EnableBit) == 0)
        return false;
    CommandFrame disabling{};   // bytes 4 to 7 of every command are 0
    std::copy(last->begin(), last->end(), disabling.begin());
    disabling[0] = static_cast<std::uint8_t>(disabling[0] & ~EnableBit);
    axis.Withdrawal = disabling;
    axis.Disabling = disabling;
    axis.AxisState = AxisOff;
    sendWithdrawal(axis, a);
    return true;
}

void StartupPdoCycle::sendWithdrawal(StartupAxisExchange& axis, int a)
{
    if (handOver(a, *axis.Withdrawal))
        axis.Withdrawal.reset();
}

void StartupPdoCycle::repeatDisable(int a)
{
    StartupAxisExchange& axis = this->axis(a);
    axis.Withdrawal = axis.Disabling;
    sendWithdrawal(axis, a);
}

bool StartupPdoCycle::retryWithdrawal(int a)
{
    StartupAxisExchange& axis = this->axis(a);
    if (axis.Withdrawal)
        sendWithdrawal(axis, a);
    return !axis.Withdrawal;
}

} // namespace korvane::startup_tuning
