/*
 * Keeps one table of pointers through which the shell reaches its neighbouring subsystems, filled
 * with small built-in objects until real ones are installed. An install function swaps a pointer
 * and an accessor follows it at the moment of the call, so a reference kept from before an install
 * still leads to the earlier object. The service pointers are never null, while the display timer
 * and the forms may be. The table does not own what is installed: an object must outlive its entry
 * or be taken out of it first.
 */
#include "shell/core/neighbour_services.h"

#include "platform/user/clock.h"
#include "shell/core/program_state.h"

#include <algorithm>

namespace korvane::shell {

// The setting is read on every call, so a changed refresh time counts at once.
double MonitorServices::SecondsToNextPoll() const
{
    return shared().Settings.RefreshTime;
}

namespace {

// Without the device communication no device answers: a working pass finds
// the program offline.
class MonitorStandIn final : public MonitorServices {
public:
    void PollDevice(bool forced) override
    {
        SharedState& s = shared();
        const double now = platform::clockSeconds();
        // A forced poll skips both the enable switch and the waiting time. The comparison is
        // strict: with a RefreshTime of 2 and a last pass ended at 10, a poll at 12 returns and
        // one at 12.1 works.
        if (!forced && !(s.PollEnabled && now - lastPassEnd_ > s.Settings.RefreshTime))
            return;
        s.Online = false;
        s.NodeState = 255;
        // The clock is read again so that the interval runs from the end of the pass, not from its
        // start.
        lastPassEnd_ = platform::clockSeconds();
    }
    double SecondsToNextPoll() const override
    {
        const double refresh = shared().Settings.RefreshTime;
        // With refresh 2 and a last pass ended at 10, the answer at 11.5 is 0.5, and from 12 on it
        // is 0. The upper bound limits the wait to one refresh time if the clock is set back.
        // std::clamp needs a refresh time that is not negative.
        return std::clamp(lastPassEnd_ + refresh - platform::clockSeconds(), 0.0, refresh);
    }

private:
    // So far in the past that the first enabled poll works at once and the first wait is 0.
    double lastPassEnd_ = -1e300;
};

// No recording ever runs; loading a recording names it current.
class RecorderStandIn final : public RecorderServices {
public:
    void RecordMessages() override {}
    void LoadRecording(const QString& path) override
    {
        // An empty path keeps the name of the recording loaded before.
        if (!path.isEmpty())
            current_ = path;
    }
    QString CurrentRecording() const override { return current_; }

private:
    QString current_;
};

// No axis window and no profile save window exist.
class AxisStandIn final : public AxisServices {
public:
    bool AxisWindowActive() override { return false; }
    void ActualizeProfileGrid() override {}
    void ShowProfileSaveForm() override {}
};

// Without the profiles there is no point file to read and no profile counts.
class ProfileFileStandIn final : public ProfileFileServices {
public:
    bool LoadProfileFile(const QString&, GrowableList<ProfilePoint>&, QString*) override { return false; }
    std::int32_t GetProfilesInWorkspace() override { return 0; }
};

// Without the device communication there is no list: failures are dropped.
class SdoErrorStandIn final : public SdoErrorServices {
public:
    void AddSdoError(std::int32_t, std::int32_t, std::int32_t, std::int16_t, std::int32_t, std::int32_t) override {}
    void createList(std::int32_t) override {}
    void resizeList(std::int32_t, std::int32_t) override {}
};

// Holds the two values itself.
class ComSetupStandIn final : public ComSetupServices {
public:
    std::int32_t Baudrate() const override { return baudrate_; }
    std::int32_t Port() const override { return port_; }
    // Until the first reset both values are 0, so a bit rate of 0 means that no workspace defaults
    // were applied yet.
    void ResetComSetup() override
    {
        baudrate_ = 1000;
        port_ = 0;
    }

private:
    std::int32_t baudrate_ = 0;
    std::int32_t port_ = 0;
};

// No window drives the device.
class DrivingWindowsStandIn final : public DrivingWindowServices {
public:
    bool SendProcessData() override { return false; }
    bool CloseDrivingWindows() override { return true; }
};

struct Installed {
    MonitorStandIn monitorStandIn;
    RecorderStandIn recorderStandIn;
    AxisStandIn axisStandIn;
    ProfileFileStandIn profileFileStandIn;
    SdoErrorStandIn sdoErrorStandIn;
    ComSetupStandIn comSetupStandIn;
    DrivingWindowsStandIn drivingWindowsStandIn;
    MonitorServices* monitor = &monitorStandIn;
    RecorderServices* recorder = &recorderStandIn;
    AxisServices* axes = &axisStandIn;
    ProfileFileServices* profileFiles = &profileFileStandIn;
    SdoErrorServices* sdoErrors = &sdoErrorStandIn;
    ComSetupServices* comSetup = &comSetupStandIn;
    DrivingWindowServices* drivingWindows = &drivingWindowsStandIn;
    DisplayTimer* timer = nullptr;
    std::array<RefreshableForm*, kFormIdCount> forms{};
};

// Built on the first call, so an install made during static initialisation of another source file
// already finds the table ready.
Installed& installed()
{
    static Installed instance;
    return instance;
}

} // namespace

void installMonitorServices(MonitorServices* services)
{
    installed().monitor = services ? services : &installed().monitorStandIn;
}
void installRecorderServices(RecorderServices* services)
{
    installed().recorder = services ? services : &installed().recorderStandIn;
}
void installAxisServices(AxisServices* services)
{
    installed().axes = services ? services : &installed().axisStandIn;
}
void installProfileFileServices(ProfileFileServices* services)
{
    installed().profileFiles = services ? services : &installed().profileFileStandIn;
}
void installSdoErrorServices(SdoErrorServices* services)
{
    installed().sdoErrors = services ? services : &installed().sdoErrorStandIn;
}
// Only the pointer changes: a bit rate and port held by the previous object are not handed over.
void installComSetupServices(ComSetupServices* services)
{
    installed().comSetup = services ? services : &installed().comSetupStandIn;
}
void installDisplayTimer(DisplayTimer* timer) { installed().timer = timer; }
void installDrivingWindowServices(DrivingWindowServices* services)
{
    installed().drivingWindows = services ? services : &installed().drivingWindowsStandIn;
}
// The id is used directly as the array index, so it must be below kFormIdCount. A nullptr empties
// the slot.
void installForm(FormId id, RefreshableForm* form)
{
    installed().forms[static_cast<std::size_t>(id)] = form;
}

MonitorServices& monitorServices() { return *installed().monitor; }
RecorderServices& recorderServices() { return *installed().recorder; }
AxisServices& axisServices() { return *installed().axes; }
ProfileFileServices& profileFileServices() { return *installed().profileFiles; }
SdoErrorServices& sdoErrorServices() { return *installed().sdoErrors; }
ComSetupServices& comSetupServices() { return *installed().comSetup; }
DisplayTimer* displayTimer() { return installed().timer; }
DrivingWindowServices& drivingWindowServices() { return *installed().drivingWindows; }

// The auto-phasing test comes first so that a refused command closes no window and asks no
// question.
bool MayMoveConnection()
{
    if (shared().AutoPhaseAxis != 0)
        return false;
    DrivingWindowServices& windows = drivingWindowServices();
    // CloseDrivingWindows() runs only when process data is being sent. Its true lets the command
    // go on, its false, a Cancel, refuses it.
    return !windows.SendProcessData() || windows.CloseDrivingWindows();
}
RefreshableForm* installedForm(FormId id)
{
    return installed().forms[static_cast<std::size_t>(id)];
}

void resetNeighbourServices()
{
    Installed& i = installed();
    i.monitorStandIn = MonitorStandIn{};
    i.monitor = &i.monitorStandIn;
    i.recorderStandIn = RecorderStandIn{};
    i.recorder = &i.recorderStandIn;
    i.axes = &i.axisStandIn;
    i.profileFiles = &i.profileFileStandIn;
    i.sdoErrors = &i.sdoErrorStandIn;
    i.comSetupStandIn = ComSetupStandIn{};
    i.comSetup = &i.comSetupStandIn;
    i.timer = nullptr;
    i.drivingWindows = &i.drivingWindowsStandIn;
    i.forms.fill(nullptr);
}

} // namespace korvane::shell
