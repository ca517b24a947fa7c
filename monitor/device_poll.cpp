#include "monitor/device_poll.h"

#include "comm/comm_host.h"
#include "comm/dialogs/device_clock.h"
#include "comm/node_probe.h"
#include "comm/sdo_procedures.h"
#include "comm/single_object.h"
#include "monitor/device_clock_check.h"
#include "monitor/emergency_intake.h"
#include "shell/core/object_key.h"
#include "shell/core/program_state.h"
#include "shell/core/shared_procedures.h"

#include <QByteArray>
#include <QVariant>

#include <algorithm>

namespace korvane::monitor {

namespace {

constexpr std::int32_t ModuleStatusKey = 0x210000;       // 0x2100 sub n
constexpr std::int32_t DigitalOutKey = 0x200700;         // 0x2007 sub n
constexpr std::int32_t DigitalInpKey = 0x200800;
constexpr std::int32_t SoftwareInpKey = 0x200900;
constexpr std::int32_t AxisStatusKey = 0x211000;         // 0x2110 sub n of the first axis
constexpr std::int32_t AutoPhasingKey = 0x211100;        // 0x2111 sub n of the first axis
constexpr int UserTextLength = 255;

// A configuration word that cannot be read keeps its last good value.
void readConfigurationWord(std::int32_t key, std::int32_t& word)
{
    std::int32_t read = 0;
    const bool succeeded = comm::ReadObject(key, read) == 0;
    if (succeeded)
        word = read;
    configurationWordReads().record(key, succeeded);
}

// Reads the count (sub 0) of a group of configuration words, limited to the
// words the record holds, then the words themselves.
template <std::size_t N>
void readWordGroup(std::int32_t groupKey, std::array<std::int32_t, N>& words, std::int32_t most)
{
    comm::ReadObject(groupKey, words[0]);
    words[0] = shell::Clamp(words[0], 0, most);
    for (std::int32_t i = 1; i <= words[0]; ++i)
        readConfigurationWord(groupKey + i, words[static_cast<std::size_t>(i)]);
}

} // namespace

void DevicePoll::PollDevice(bool forced)
{
    shell::SharedState& s = shell::shared();
    comm::CommHost& host = comm::host();
    if (!forced && !(host.now() - lastPoll_ > s.Settings.RefreshTime && s.PollEnabled))
        return;

    s.Online = comm::CheckDevice();
    bool slow = false;
    if (++pollCounter_ >= SlowPassEvery) {
        pollCounter_ = 0;
        slow = true;
    }
    nodeState_.ShowNodeState();
    nmt_.SendPendingNMT();
    ReadEmergencyMessages();

    if (s.Online && s.DeviceProfile != 0) {
        if (slow)
            readModule();
        const int axes = std::min<int>(shell::model().DeviceModul.AxesNum, PolledAxes);
        for (int a = 0; a < axes; ++a)
            readAxis(a, slow);
    }
    if (s.Online)
        readUserValues(slow);
    lastPoll_ = host.now();
}

double DevicePoll::SecondsToNextPoll() const
{
    const shell::SharedState& s = shell::shared();
    const double refresh = s.Settings.RefreshTime;
    if (!s.PollEnabled)
        return refresh;
    return std::clamp(lastPoll_ + refresh - comm::host().now(), 0.0, refresh);
}

void DevicePoll::readModule()
{
    const shell::SharedState& s = shell::shared();
    shell::ActualData& d = shell::model().DeviceActual;
    comm::ReadObject(ModuleStatusKey + 1, d.ModulStatus1);
    comm::ReadObject(ModuleStatusKey + 2, d.ModulStatus2);
    comm::ReadObject(comm::DeviceClockKey, d.DeviceClock);
    comm::ReadObject(ModuleStatusKey + 4, d.DigitalOutValue);
    comm::ReadObject(ModuleStatusKey + 5, d.DigitalInpValue);
    readWordGroup(DigitalOutKey, d.DigitalOut, 4);
    readWordGroup(DigitalInpKey, d.DigitalInp, 6);
    // Modules without a software input lack 0x2009: no error is recorded for it.
    std::int32_t count = 0;
    if (comm::ReadSdoValue(SoftwareInpKey, count, s.Settings.SDOVTimeOut) != 0)
        count = 0;
    d.SoftwareInp[0] = shell::Clamp(count, 0, 1);
    for (std::int32_t i = 1; i <= d.SoftwareInp[0]; ++i)
        readConfigurationWord(SoftwareInpKey + i, d.SoftwareInp[static_cast<std::size_t>(i)]);
}

void DevicePoll::readAxis(int axis, bool slow)
{
    const shell::SharedState& s = shell::shared();
    shell::ActualData& d = shell::model().DeviceActual;
    shell::AxisActual& a = d.Axis[static_cast<std::size_t>(axis)];
    const std::int32_t key = shell::axisKey(AxisStatusKey, axis);
    if (slow) {
        comm::ReadObject(key + 1, a.ErrorRegister);
        comm::ReadObject(key + 2, a.WarningRegister);
        comm::ReadObject(key + 6, a.MotorLoadLevel);
        comm::ReadObject(key + 7, a.PWRSectionDriveLoadLevel);
        comm::ReadObject(key + 8, a.PWRWaterValveOutput);
        if (s.AutoPhaseAxis >= 1 && s.AutoPhaseAxis <= PolledAxes) {
            const std::int32_t phasing = shell::axisKey(AutoPhasingKey, s.AutoPhaseAxis - 1);
            for (std::size_t i = 0; i < d.AutoPhaseStatus.size(); ++i)
                comm::ReadObject(phasing + static_cast<std::int32_t>(i) + 1, d.AutoPhaseStatus[i]);
        }
    }
    comm::ReadObject(key + 3, a.Position);
    comm::ReadObject(key + 4, a.Velocity);
    comm::ReadObject(key + 5, a.Torque);
    comm::ReadObject(key + 9, a.TorqueRes);
}

void DevicePoll::readUserValues(bool slow)
{
    const shell::Settings& settings = shell::shared().Settings;
    shell::UserParList& list = shell::model().UserParActual;
    for (int i = 0; i < list.count(); ++i) {
        shell::UserPar& p = list[i];
        if (p.Index == 0 || !(p.Safety == 1 || slow))
            continue;
        if (p.Type == 1) {
            QByteArray text(UserTextLength, ' ');
            p.LastResult = comm::ReadSdoString(p.Index, UserTextLength, text, settings.SDOSTimeOut);
            while (text.endsWith(' '))
                text.chop(1);
            p.Value = QString::fromLatin1(text);
        } else {
            std::int32_t v = 0;
            p.LastResult = comm::ReadSdoValue(p.Index, v, settings.SDOVTimeOut);
            p.Value = static_cast<double>(v);
        }
    }
}

void DevicePoll::CheckDeviceClock()
{
    monitor::CheckDeviceClock();
}

void ConfigurationWordReads::record(std::int32_t key, bool succeeded)
{
    if (succeeded)
        failed_.erase(key);
    else
        failed_.insert(key);
}

ConfigurationWordReads& configurationWordReads()
{
    static ConfigurationWordReads reads;
    return reads;
}

DevicePoll& devicePoll()
{
    static DevicePoll poll;
    return poll;
}

void installDevicePoll()
{
    shell::installMonitorServices(&devicePoll());
}

} // namespace korvane::monitor
