/*
 * Runs one cyclic pass over the node: a presence check, queued NMT traffic and emergencies, then
 * object reads into the actual values and the user value list. PollDevice sets the order and hands
 * one PollPassReads to identifyModule, readModule, readAxis and readUserValues, so ending it in
 * one of them also stops the reads of those that follow. A doubt about which module is present is
 * held in moduleUnsure_ from pass to pass until identifyModule has its answer.
 */
#include "monitor/device_poll.h"

#include "comm/comm_host.h"
#include "comm/device_clock.h"
#include "comm/node_probe.h"
#include "comm/owed_to_modules.h"
#include "comm/parameter_transfer.h"
#include "comm/sdo_procedures.h"
#include "monitor/configuration_word_reads.h"
#include "monitor/device_clock_check.h"
#include "monitor/emergency_intake.h"
#include "shell/core/device_profiles.h"
#include "shell/core/nmt_commands.h"
#include "shell/core/object_key.h"
#include "shell/core/shared_procedures.h"
#include "shell/core/workspace_defaults.h"

#include <QByteArray>
#include <QVariant>

#include <algorithm>
#include <array>
#include <optional>

namespace korvane::monitor {

namespace {

// The low byte of a key is the sub-index, so adding n to a group key selects sub n: DigitalInpKey
// + 3 is 0x200803, or 0x2008 sub 3.
constexpr std::int32_t ModuleStatusKey = 0x210000;       // 0x2100 sub n
constexpr std::int32_t DigitalOutKey = 0x200700;         // 0x2007 sub n
constexpr std::int32_t DigitalInpKey = 0x200800;
constexpr std::int32_t SoftwareInpKey = 0x200900;
constexpr std::int32_t DeviceTypeKey = 0x100000;
constexpr std::int32_t AxesNumKey = 0x200003;
constexpr std::int32_t AxisStatusKey = 0x211000;         // 0x2110 sub n of the first axis
constexpr std::int32_t AutoPhasingKey = 0x211100;        // 0x2111 sub n of the first axis
constexpr int UserTextLength = 255;

// A configuration word that cannot be read keeps its last good value.
void readConfigurationWord(PollPassReads& reads, std::int32_t key, std::int32_t& word)
{
    std::int32_t read = 0;
    const std::optional<std::int32_t> result = reads.readObject(key, read);
    // Without a result neither the word nor its record changes. A non-zero result changes only the
    // record, so the word keeps its value and state() answers ReadFailed for it.
    if (!result)
        return;
    if (*result == 0)
        word = read;
    configurationWordReads().recordRead(key, *result == 0 ? std::optional(read) : std::nullopt);
}

// Reads the count (sub 0) of a group of configuration words, limited to the
// words the record holds, then the words themselves.
template <std::size_t N>
void readWordGroup(PollPassReads& reads, std::int32_t groupKey, std::array<std::int32_t, N>& words, std::int32_t most)
{
    if (!reads.readObject(groupKey, words[0]))
        return;
    // The count comes from the device and bounds the array index below, so it is limited first.
    // For DigitalOut, whose limit is 4, a reported 9 becomes 4 and the loop reads 0x200701 to
    // 0x200704.
    words[0] = shell::Clamp(words[0], 0, most);
    for (std::int32_t i = 1; i <= words[0]; ++i)
        readConfigurationWord(reads, groupKey + i, words[static_cast<std::size_t>(i)]);
}

// NMT Stop to the connected node or to every node.
bool stopsConnectedNode(const comm::NmtQueue& sent, std::int32_t connectedNode)
{
    return sent.NmtCommand == shell::NmtStopNode && (sent.NmtNode == 0 || sent.NmtNode == connectedNode);
}

} // namespace

void DevicePoll::PollDevice(bool forced)
{
    shell::SharedState& s = shared_;
    comm::CommHost& host = comm::host();
    // An unforced pass needs polling enabled and strictly more than the refresh time since the
    // last pass ended. lastPoll_ starts at minus infinity, so the first enabled call passes at
    // once.
    if (!forced && !(host.now() - lastPoll_ > s.Settings.RefreshTime && s.PollEnabled))
        return;

    std::int32_t deviceType = 0;
    s.Online = comm::CheckDevice(&deviceType);
    if (s.Online && deviceType != model_.DeviceComm.DeviceType)
        moduleUnsure_ = true;
    if (s.Online && s.DeviceProfile != 0) {
        actual_.DeviceAnsweredAt = host.now();
        actual_.PassesWithoutDevice = 0;
        // What was owed to the module since a window let an axis go unseen.
        comm::payOwedToTheConnectedModule();
    } else {
        ++actual_.PassesWithoutDevice;
    }
    // The configuration words of a node that is gone are no longer known.
    if (!s.Online)
        configurationWordReads().forget();
    bool slow = false;
    // Forced passes count too. From 0, nine passes raise the counter to 9; the tenth wraps it to 0
    // and is slow.
    if (++pollCounter_ >= SlowPassEvery) {
        pollCounter_ = 0;
        slow = true;
    }
    nodeState_.ShowNodeState();
    // A boot-up raises the doubt even when the device type matches, since the axes number may
    // still differ.
    if (nodeState_.TakeBootUp())
        moduleUnsure_ = true;
    // Sent before the reads, so that a Stop to this node can end them before the first one waits
    // for an answer.
    const comm::NmtQueue sent = nmt_.SendPendingNMT();
    ReadEmergencyMessages(emergencies_);

    PollPassReads reads(cycles_);
    if (stopsConnectedNode(sent, model_.WorkspaceComm.NodeID))
        reads.end();
    // The upload's own passes read the module it is taking.
    const bool identified = forced || !s.Online || !moduleUnsure_ || identifyModule(reads);
    if (s.Online && s.DeviceProfile != 0 && identified) {
        if (slow)
            readModule(reads);
        const int axes = std::min<int>(model_.DeviceModul.AxesNum, PolledAxes);
        for (int a = 0; a < axes; ++a)
            readAxis(reads, a, slow);
    }
    // User values need only an online node: they are also tried when the profile is 0 or the
    // module is not identified, as long as the pass's reads have not ended.
    if (s.Online)
        readUserValues(reads, slow);
    // Taken at the end, so the refresh time runs from the end of a pass, however long its reads
    // took.
    lastPoll_ = host.now();
}

double DevicePoll::SecondsToNextPoll() const
{
    const shell::SharedState& s = shared_;
    const double refresh = s.Settings.RefreshTime;
    if (!s.PollEnabled)
        return refresh;
    // With a refresh time of 1 s, a pass ended at 10.0 and the clock at 10.4, this gives 0.6. The
    // lower bound turns an overdue pass, or the initial minus infinity, into 0.
    return std::clamp(lastPoll_ + refresh - comm::host().now(), 0.0, refresh);
}

bool DevicePoll::identifyModule(PollPassReads& reads)
{
    const shell::Settings& settings = shared_.Settings;
    const shell::ModelData& m = model_;
    std::int32_t type = 0;
    // Returning false leaves moduleUnsure_ set, so the next unforced online pass asks again.
    const std::optional<std::int32_t> typeRead = reads.readValue(DeviceTypeKey, type, settings.SDOVTimeOut);
    if (!typeRead || *typeRead != 0)
        return false;
    std::int32_t axes = 0;
    if (shell::DeviceProfileOf(type) != 0) {
        const std::optional<std::int32_t> axesRead = reads.readValue(AxesNumKey, axes, settings.SDOVTimeOut);
        // A module that does not say how many axes it has has none to poll.
        if (axesRead && *axesRead == SDO_ERR_ABORTED)
            axes = 0;
        else if (!axesRead || *axesRead != 0)
            return false;
    }
    // Cleared before the upload, so that a doubt raised by one of the upload's own passes, such as
    // a boot-up heard meanwhile, survives for the next pass.
    moduleUnsure_ = false;
    if (type == m.DeviceComm.DeviceType && axes == m.DeviceModul.AxesNum)
        return true;
    // The I/O words were the other module's.
    configurationWordReads().forget();
    comm::UploadAllParameters();
    shell::RefreshOpenForms();
    // The upload's passes have read what this one would.
    reads.end();
    return true;
}

void DevicePoll::readModule(PollPassReads& reads)
{
    const shell::SharedState& s = shared_;
    ActualData& d = actual_;
    reads.readObject(ModuleStatusKey + 1, d.ModulStatus1);
    reads.readObject(ModuleStatusKey + 2, d.ModulStatus2);
    reads.readObject(comm::DeviceClockKey, d.DeviceClock);
    reads.readObject(ModuleStatusKey + 4, d.DigitalOutValue);
    reads.readObject(ModuleStatusKey + 5, d.DigitalInpValue);
    readWordGroup(reads, DigitalOutKey, d.DigitalOut, 4);
    readWordGroup(reads, DigitalInpKey, d.DigitalInp, 6);
    // Modules without a software input lack 0x2009: no error is recorded for it.
    std::int32_t count = 0;
    const std::optional<std::int32_t> result = reads.readValue(SoftwareInpKey, count, s.Settings.SDOVTimeOut);
    if (!result)
        return;
    if (*result != 0)
        count = 0;
    d.SoftwareInp[0] = shell::Clamp(count, 0, 1);
    for (std::int32_t i = 1; i <= d.SoftwareInp[0]; ++i)
        readConfigurationWord(reads, SoftwareInpKey + i, d.SoftwareInp[static_cast<std::size_t>(i)]);
}

void DevicePoll::readAxis(PollPassReads& reads, int axis, bool slow)
{
    const shell::SharedState& s = shared_;
    ActualData& d = actual_;
    AxisActual& a = d.Axis[static_cast<std::size_t>(axis)];
    // Axis 1 gets 0x212000, so key + 3 below is 0x2120 sub 3, its position.
    const std::int32_t key = shell::axisKey(AxisStatusKey, axis);
    if (slow) {
        reads.readObject(key + 1, a.ErrorRegister);
        reads.readObject(key + 2, a.WarningRegister);
        reads.readObject(key + 6, a.MotorLoadLevel);
        reads.readObject(key + 7, a.PWRSectionDriveLoadLevel);
        reads.readObject(key + 8, a.PWRWaterValveOutput);
        // AutoPhaseAxis counts from 1: a value of 2 reads 0x212101 to 0x212104. A value outside 1
        // to 4 skips the reads and leaves the last status in place.
        if (s.AutoPhaseAxis >= 1 && s.AutoPhaseAxis <= PolledAxes) {
            const std::int32_t phasing = shell::axisKey(AutoPhasingKey, s.AutoPhaseAxis - 1);
            for (std::size_t i = 0; i < d.AutoPhaseStatus.size(); ++i)
                reads.readObject(phasing + static_cast<std::int32_t>(i) + 1, d.AutoPhaseStatus[i]);
        }
    }
    reads.readObject(key + 3, a.Position);
    reads.readObject(key + 4, a.Velocity);
    reads.readObject(key + 5, a.Torque);
    reads.readObject(key + 9, a.TorqueRes);
}

void DevicePoll::readUserValues(PollPassReads& reads, bool slow)
{
    const shell::Settings& settings = shared_.Settings;
    shell::UserParList& list = model_.UserParActual;
    for (int i = 0; i < list.count(); ++i) {
        shell::UserPar& p = list[i];
        if (p.Index == 0 || !(p.Safety == 1 || slow))
            continue;
        if (p.Type == 1) {
            QByteArray text(UserTextLength, ' ');
            const std::optional<std::int32_t> result =
                reads.readText(p.Index, UserTextLength, text, settings.SDOSTimeOut);
            // No result ends the whole list; the remaining entries keep their previous values and
            // results.
            if (!result)
                return;
            // Value is replaced below whatever the result code, so LastResult has to be checked
            // before the value is relied on.
            p.LastResult = *result;
            while (text.endsWith(' '))
                text.chop(1);
            p.Value = QString::fromLatin1(text);
        } else {
            std::int32_t v = 0;
            const std::optional<std::int32_t> result = reads.readValue(p.Index, v, settings.SDOVTimeOut);
            if (!result)
                return;
            p.LastResult = *result;
            p.Value = static_cast<double>(v);
        }
    }
}

void DevicePoll::CheckDeviceClock()
{
    monitor::CheckDeviceClock(actual_.DeviceClock);
}

namespace {

std::optional<DevicePoll>& installedPoll()
{
    static std::optional<DevicePoll> poll;
    return poll;
}

} // namespace

void installDevicePoll(ActualData& actual, comm::ErrorHistory& emergencies, shell::ModelData& model,
                       shell::SharedState& shared, comm::NmtQueue& nmtQueue, DueCycles& cycles)
{
    // The shell keeps a pointer into the static optional, and the poll holds references to what it
    // is handed, so those objects must outlive it.
    installedPoll().emplace(actual, emergencies, model, shared, nmtQueue, &cycles);
    shell::installMonitorServices(&*installedPoll());
}

// value() throws std::bad_optional_access when called before installDevicePoll.
DevicePoll& devicePoll() { return installedPoll().value(); }

} // namespace korvane::monitor
