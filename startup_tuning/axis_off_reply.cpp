#include "startup_tuning/axis_off_reply.h"

#include "comm/can_messages.h"
#include "comm/comm_host.h"
#include "comm/module_outputs.h"
#include "comm/sdo_error_list.h"
#include "shell/core/text_tables.h"

#include <array>
#include <exception>
#include <utility>

namespace korvane::startup_tuning {

namespace {
// Byte 0 of a reply: the mode in bits 0 to 2 (0 to 2 from an axis), axis on in bit 7.
constexpr std::uint8_t ModeBits = 0x07;
constexpr std::uint8_t HighestMode = 2;
constexpr std::uint8_t AxisOnBit = 0x80;
constexpr double LookEverySeconds = 0.005;
// The error list's code of a wait that ran out.
constexpr std::int32_t TimedOut = 10;

// The busy pointer for the wait, also when a look fails.
struct BusyWhileWaiting {
    explicit BusyWhileWaiting(comm::CommHost& host) : host(host) { host.setBusy(true); }
    ~BusyWhileWaiting() { host.setBusy(false); }
    BusyWhileWaiting(const BusyWhileWaiting&) = delete;
    BusyWhileWaiting& operator=(const BusyWhileWaiting&) = delete;
    comm::CommHost& host;
};
} // namespace

bool awaitAxisOffReply(std::int16_t replyObject, double seconds, const std::function<void()>& meanwhile)
{
    comm::CommHost& host = comm::host();
    const BusyWhileWaiting busy(host);
    const double deadline = host.now() + seconds;
    bool outputsRead = false;
    for (;;) {
        if (meanwhile)
            meanwhile();
        std::array<std::uint8_t, 8> reply{};
        // A reply still held from before the disabling command shows the axis on and is passed over.
        // Another node's transmit PDO may share the identifier: the reply counts while the module
        // at the node answers at the connection; else (Offline, or the poll found it away) its
        // own outputs tell, read once.
        if (comm::ReadCanObject(replyObject, reply.data()) > 0 && replyShowsAxisOff(reply[0])) {
            if (comm::ModuleAnswersAtConnection())
                return true;
            if (!outputsRead) {
                outputsRead = true;
                if (comm::OutputsShowAxisOff(replyObject - comm::ObjTxPdo1).value_or(false))
                    return true;
            }
        }
        if (host.now() >= deadline)
            return false;
        host.pause(LookEverySeconds);
    }
}

bool replyShowsAxisOff(std::uint8_t status) { return (status & ModeBits) <= HighestMode && (status & AxisOnBit) == 0; }

void DisableToModule::commandTaken(bool disabling) { sent_ = disabling && comm::ModuleAnswersAtConnection(); }

bool DisableToModule::replyAnswersIt()
{
    if (!comm::ModuleAnswersAtConnection())
        sent_ = false;
    return sent_;
}

QString axisMayStillBeEnabled(int axis) { return shell::axisMayStillBeEnabledText(axis + 1); }

QString switchOffNotConfirmed(int axis) { return QStringLiteral("Axis %1: switch-off not confirmed").arg(axis + 1); }

void listAxisMayStillBeEnabled(int axis) { comm::AddSdoError(0, TimedOut, shell::SdoErrorSwitchOff, 0, axis + 1); }

SwitchOffBrokenByError::SwitchOffBrokenByError(std::function<void()> unseen)
    : unseen_(std::move(unseen))
    , exceptions_(std::uncaught_exceptions())
{
}

SwitchOffBrokenByError::~SwitchOffBrokenByError()
{
    if (std::uncaught_exceptions() > exceptions_)
        unseen_();
}

} // namespace korvane::startup_tuning
