#pragma once
// The tuning window's process data with its axis: the command frame of the
// selected mode (0 to 2), the decoding of the axis's reply, the two load
// levels read by SDO on each tick, and the sending of a command only when it
// differs from the last one the library took (a refused one goes out again;
// a disabling one never waits behind enabling ones still queued).

#include "comm/can_messages.h"
#include "startup_tuning/axis_off_reply.h"
#include "startup_tuning/tuning_settings.h"

#include <array>
#include <cstdint>
#include <optional>

namespace korvane::startup_tuning {

class TuningLink;

using PdoFrame = std::array<std::uint8_t, 8>;

inline constexpr std::int32_t MotorLoadLevelKey = 0x211006;
inline constexpr std::int32_t DriveLoadLevelKey = 0x211007;

// The command of `settings.SelectedMode` (0 to 2). Every field is limited to
// its range first, so that a value loaded from a file cannot spill into the
// neighbouring bits.
PdoFrame tuningCommand(const TuningSettings& settings);

// The torque in 0.1 Nm of a reply's torque byte (signed, full scale 127)
// for a full-scale torque of `torqueRes`: rounded to the nearest, limited to
// the 32-bit range. Both windows' replies are read by it.
std::int32_t replyTorque(std::uint8_t torque, std::int32_t torqueRes);

// Decodes a reply into `reply`: false, with nothing changed, for a mode
// field of 3 to 7. The torque is scaled by `torqueRes` (a full-scale reply).
bool decodeTuningReply(const PdoFrame& frame, std::int32_t torqueRes, RxPdoReplyData& reply);

// A load level in tenths of a percent; none when the read failed, and none
// with `skipped` when the SDO channel was held by a transfer further down
// the call stack (the label then keeps its text).
struct LoadLevel {
    std::optional<std::int32_t> value;
    bool skipped = false;
};
LoadLevel readLoadLevel(const TuningLink& link, std::int32_t firstAxisKey);

class TuningProcessData {
public:
    // The newest reply on `rxObject` into `settings.RxPdoReply`; false when
    // there was no new frame or it was not decoded.
    bool GetRxPDO(std::int16_t rxObject, TuningSettings& settings);
    // Sends the command of the selected mode on `txObject` when it differs
    // from the last one the library took. Only for modes 0 to 2, and in mode
    // 0 only with the velocity or torque command the drive has.
    void PutTxPDO(std::int16_t txObject, const TuningSettings& settings);
    // The drive's velocity or torque command (VelocityTorqueMode): written
    // or read by the window; none while it is not known. It is the drive's
    // at the connection it was written or read at: a window kept open while
    // the node, bit rate or port moved knows nothing of the drive there.
    void commandInDrive(std::optional<std::int32_t> command);
    // Whether the settings' command can go out: the drive at the adapter's
    // connection has their velocity or torque command, or the mode does not use it.
    bool drivesCommand(const TuningSettings& settings) const;
    // When the last command the library took enabled the axis, sends it
    // once more without the enable: the axis must not stay on undriven.
    // A refused one stays pending (retryDisable) until the library takes it
    // or a new command is in charge. True when the last command had the axis on.
    bool sendDisable(std::int16_t txObject);
    // Hands a pending disable to the library again; true when none is left.
    bool retryDisable(std::int16_t txObject);
    // Hands the last command once more without the enable (pending while refused).
    void repeatDisable(std::int16_t txObject);

    const PdoFrame& LastTxPdo() const { return last_; }
    // Whether a reply showing the axis off now answers a disable of this window.
    bool disableAnswered() { return toModule_.replyAnswersIt(); }

private:
    // True when the library took the frame.
    bool send(std::int16_t txObject, const PdoFrame& frame);

    PdoFrame last_{};
    std::optional<PdoFrame> disable_;
    std::optional<std::int32_t> commandInDrive_;
    std::optional<comm::AdapterOpening> commandAt_;
    DisableToModule toModule_;
};

} // namespace korvane::startup_tuning
