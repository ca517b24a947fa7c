/*
 * Packs the selected mode's settings into an eight-byte command and unpacks the axis's eight-byte
 * reply into the same settings. The sending side turns on `last_`, which takes a frame only once
 * the library has accepted it: a new command is compared with it, and a disable is built from it.
 * A refused disable waits in `disable_` until a retry succeeds or a new command takes charge. In
 * mode 0 nothing goes out until commandInDrive has been given the matching command at the present
 * connection.
 */
#include "startup_tuning/tuning_process_data.h"

#include "comm/can_messages.h"
#include "comm/sdo_procedures.h"
#include "shell/core/shared_procedures.h"
#include "startup_tuning/tuning_link.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace korvane::startup_tuning {

namespace {

constexpr std::uint8_t OnBit = 0x80;
constexpr std::uint8_t OptionBit = 0x08;
constexpr std::uint8_t Flag = 255;

std::uint8_t limited(std::int32_t value, std::int32_t low, std::int32_t high)
{
    return static_cast<std::uint8_t>(std::clamp(value, low, high));
}

// Stores the limited value low byte first: 300 (0x012C) at 2 puts 0x2C in byte 2 and 0x01 in byte
// 3, while 40000 with an upper limit of 32767 goes out as 0xFF, 0x7F.
void putWord(PdoFrame& frame, int at, std::int32_t value, std::int32_t low, std::int32_t high)
{
    const auto word = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(value, low, high)));
    frame[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(word & 0xFF);
    frame[static_cast<std::size_t>(at + 1)] = static_cast<std::uint8_t>(word >> 8);
}

// Fills bytes 4 to 7, lowest first, from the unsigned bits so that a negative value keeps its
// two's complement pattern: -2 becomes 0xFE, 0xFF, 0xFF, 0xFF.
void putLong(PdoFrame& frame, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        frame[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(bits >> (8 * i));
}

std::uint8_t flag(std::uint8_t status, int bit) { return (status >> bit) & 1 ? Flag : 0; }

} // namespace

PdoFrame tuningCommand(const TuningSettings& s)
{
    PdoFrame frame{};
    const int mode = s.SelectedMode;
    std::int32_t option = 0;
    std::int32_t upper = 0;   // bits 4 and up: reference mode or profile number
    std::int32_t torqueLimit = 0;
    switch (mode) {
    case 0:
        option = s.mode0filenb;
        upper = s.mode0ref;
        torqueLimit = s.mode0TrqLim;
        // Bytes 2 and 3 carry either a velocity or a torque here, and a running cycle row (not 0)
        // replaces the window's own set value.
        if (s.mode0veltrqmode == 0)
            putWord(frame, 2, s.Mode0CycleRow != 0 ? s.Mode0CycleVel : s.mode0vel, -32768, 32767);
        else
            putWord(frame, 2, s.Mode0CycleRow != 0 ? s.Mode0CycleTrq : s.mode0trq, -32767, 32767);
        putLong(frame, s.mode0refpos);
        break;
    case 1:
        option = s.mode1filenb;
        upper = s.mode1ref;
        torqueLimit = s.mode1TrqLim;
        putWord(frame, 2, s.Mode1CycleRow != 0 ? s.Mode1CycleVel : s.mode1vel, -32768, 32767);
        putLong(frame, s.Mode1CycleRow != 0 ? s.Mode1CyclePos : s.mode1pos);
        break;
    case 2:
        option = s.mode2posvalid;
        upper = s.Mode2CycleRow != 0 ? s.Mode2CycleProfNum : s.mode2Prof;
        torqueLimit = s.mode2TrqLim;
        frame[2] = limited(s.Mode2CycleRow != 0 ? s.Mode2CycleProfScl : s.mode2velscale, 0, 100);
        frame[3] = limited(s.mode2vel, 0, 255);
        putLong(frame, s.mode2pos);
        break;
    // The frame is still all zeros at this point, so an unknown mode gives one with the enable bit
    // clear.
    default: return frame;
    }
    // Mode 1 with its option set, reference 2 and the axis on gives 0x01 | 0x08 | 0x20 | 0x80 =
    // 0xA9.
    frame[0] = static_cast<std::uint8_t>(mode | (limited(option, 0, 1) != 0 ? OptionBit : 0) | limited(upper, 0, 3) << 4
                                         | (limited(s.OnState, 0, 1) != 0 ? OnBit : 0));
    frame[1] = limited(torqueLimit, 0, 127);
    return frame;
}

std::int32_t replyTorque(std::uint8_t torque, std::int32_t torqueRes)
{
    // 8 bits times 32 bits needs up to 40: computed wide. A half cannot occur
    // when dividing by the odd 127, so rounding to the nearest is exact.
    const std::int64_t product = std::int64_t{shell::SignedByte(torque)} * torqueRes;
    // Adding 63 away from zero before the truncating division rounds both signs alike: byte 64 at
    // a full scale of 500 gives 32063 / 127 = 252, byte 0xC0 (-64) gives -252.
    const std::int64_t scaled = (product >= 0 ? product + 63 : product - 63) / 127;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(scaled, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

bool decodeTuningReply(const PdoFrame& frame, std::int32_t torqueRes, RxPdoReplyData& reply)
{
    const std::uint8_t status = frame[0];
    const int mode = status & 0x07;
    if (mode > 2)
        return false;
    reply.ReplyMode = static_cast<std::uint8_t>(mode);
    // Bits 3 and 4 change their meaning with the mode, so the flag that does not apply is set to 0
    // rather than left from an earlier reply. Status 0xB1 is mode 1 with RefLimitSwitch, RefOk and
    // AxisOn at 255.
    reply.PosOk = mode != 0 ? flag(status, 3) : 0;
    reply.AutophaseSelected = mode == 0 ? flag(status, 3) : 0;
    reply.RefLimitSwitch = mode != 2 ? flag(status, 4) : 0;
    reply.NoProfile = mode == 2 ? flag(status, 4) : 0;
    reply.RefOk = flag(status, 5);
    reply.Error = flag(status, 6);
    reply.AxisOn = flag(status, 7);

    reply.ReplyTorque = replyTorque(frame[1], torqueRes);
    reply.ReplyVelocity = static_cast<std::int16_t>(frame[2] | frame[3] << 8);
    // Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more would
    // otherwise be shifted into the sign bit of an int.
    reply.ReplyPosition = static_cast<std::int32_t>(static_cast<std::uint32_t>(frame[4])
                                                    | static_cast<std::uint32_t>(frame[5]) << 8
                                                    | static_cast<std::uint32_t>(frame[6]) << 16
                                                    | static_cast<std::uint32_t>(frame[7]) << 24);
    return true;
}

LoadLevel readLoadLevel(const TuningLink& link, std::int32_t firstAxisKey)
{
    std::int32_t value = 0;
    const std::int32_t result = link.readResult(firstAxisKey, value);
    // Busy is told apart from a failed read: both give no value, but only this one sets `skipped`.
    if (result == comm::SdoChannelBusy)
        return {std::nullopt, true};
    if (result != 0)
        return {};
    return {value, false};
}

bool TuningProcessData::GetRxPDO(std::int16_t rxObject, TuningSettings& settings)
{
    tCANmsg message{};
    if (comm::GetCanMessageTm(rxObject, &message) <= 0)
        return false;
    PdoFrame frame{};
    std::memcpy(frame.data(), message.data, frame.size());
    // The torque is scaled as it is decoded, so `TorqueRes` has to be set beforehand; while it is
    // 0 the torque reads 0.
    return decodeTuningReply(frame, settings.TorqueRes, settings.RxPdoReply);
}

void TuningProcessData::PutTxPDO(std::int16_t txObject, const TuningSettings& settings)
{
    // Leaving here keeps a pending disable alive, because no new command has taken charge.
    if (settings.SelectedMode < 0 || settings.SelectedMode > 2 || !drivesCommand(settings))
        return;
    // The command in charge now: a withdrawal still refused never goes out after it.
    disable_.reset();
    const PdoFrame frame = tuningCommand(settings);
    if (frame != last_)
        send(txObject, frame);
}

void TuningProcessData::commandInDrive(std::optional<std::int32_t> command)
{
    commandInDrive_ = command;
    commandAt_ = comm::LastConnection();
}

bool TuningProcessData::drivesCommand(const TuningSettings& settings) const
{
    // An empty `commandInDrive_` equals no setting, so an unknown command holds mode 0 back just
    // as a different one does.
    return settings.SelectedMode != 0
           || (commandInDrive_ == settings.mode0veltrqmode && commandAt_ == comm::LastConnection());
}

bool TuningProcessData::sendDisable(std::int16_t txObject)
{
    // Once the disable is taken, `last_` has the bit clear and a further call returns false; while
    // it is refused, the bit stays set and the call builds it again.
    if ((last_[0] & OnBit) == 0)
        return false;
    repeatDisable(txObject);
    return true;
}

void TuningProcessData::repeatDisable(std::int16_t txObject)
{
    PdoFrame frame = last_;
    // Only the enable bit is cleared, so 0xA9 becomes 0x29 and the mode, limits and set values
    // stay those of the last command.
    frame[0] = static_cast<std::uint8_t>(frame[0] & ~OnBit);
    disable_ = frame;
    retryDisable(txObject);
}

bool TuningProcessData::retryDisable(std::int16_t txObject)
{
    if (disable_ && send(txObject, *disable_))
        disable_.reset();
    return !disable_;
}

bool TuningProcessData::send(std::int16_t txObject, const PdoFrame& frame)
{
    PdoFrame bytes = frame;
    // A frame the library refuses (transmit queue full, adapter reopened)
    // counts as not sent, so it goes out again: the drive must not keep an
    // old command, which may have the axis on. A disabling one takes back
    // the commands still waiting before it.
    const std::int16_t taken = (frame[0] & OnBit) == 0 ? comm::WriteDisablingCommand(txObject, bytes.data())
                                                       : comm::WriteCanObject(txObject, bytes.data());
    if (taken <= 0)
        return false;
    // The frame is recorded only after acceptance; noting a refused one would make PutTxPDO see no
    // difference and never send it again.
    last_ = frame;
    toModule_.commandTaken((frame[0] & OnBit) == 0);
    return true;
}

} // namespace korvane::startup_tuning
