#pragma once
// What the shell calls of the subsystems built on top of it (monitoring,
// axes and profiles, the recorder, the SDO error list of the device
// communication, its bit rate and port) and of its own main window. Each is an interface that the
// owning subsystem implements and installs at start; until then a small
// stand-in answers, so the shell runs and is tested on its own.

#include <array>
#include <cstdint>

#include <QString>

#include "shell/core/form_id.h"
#include "shell/core/workspace_data.h"

namespace korvane::shell {

// Monitoring and diagnostics.
class MonitorServices {
public:
    virtual ~MonitorServices() = default;
    // One device poll: acts when forced, or when PollEnabled is set and more
    // than RefreshTime seconds have passed since the last working pass.
    virtual void PollDevice(bool forced = false) = 0;
    // Seconds until PollDevice(false) does its next working pass, so that
    // the main loop, while nothing else happens, wakes just then. By default
    // one refresh time.
    virtual double SecondsToNextPoll() const;
    // Compares the device clock's date with the PC's and offers to set the
    // device clock when they differ. Without the monitoring there is no
    // clock to compare, so by default it does nothing.
    virtual void CheckDeviceClock() {}
};

// Message recorder.
class RecorderServices {
public:
    virtual ~RecorderServices() = default;
    // One step of the capture state machine.
    virtual void RecordMessages() = 0;
    // RecGraphicFrm.Load: loads the recording at path (nothing for "").
    virtual void LoadRecording(const QString& path) = 0;
    // The recording's record data file that the workspace names ("" when
    // there is none): the current one, or, after a workspace read while a
    // run is open, the one the workspace named, which the run keeps out.
    virtual QString CurrentRecording() const = 0;
    // The program ends: a recording still running is closed.
    virtual void FinishRecording() {}
};

// Axis parameters and motion profiles: the axis window and the profile save window.
class AxisServices {
public:
    virtual ~AxisServices() = default;
    virtual bool AxisWindowActive() = 0;
    virtual void ActualizeProfileGrid() = 0;
    // Shows ProfileSaveFrm modally; returns when the user closes it.
    virtual void ShowProfileSaveForm() = 0;
    // The program is about to stop talking to the device: a running resolver
    // auto-phasing is aborted on the device first, which would otherwise hold
    // its torque until its own time-out. Without the axis window none runs.
    virtual void AbortAutoPhasing() {}
};

// The motion-profile point files beside the workspace (axes and profiles).
class ProfileFileServices {
public:
    virtual ~ProfileFileServices() = default;
    // Reads a point file into points. False, with points untouched, when the
    // file does not exist or is refused; a refusal also sets `refused` to a
    // message naming the file.
    virtual bool LoadProfileFile(const QString& path, GrowableList<ProfilePoint>& points, QString* refused) = 0;
    // Bit 4 * axis + profile for each workspace profile that holds points.
    virtual std::int32_t GetProfilesInWorkspace() = 0;
};

// The SDO error list of the device communication.
class SdoErrorServices {
public:
    virtual ~SdoErrorServices() = default;
    // Records a failure of a shell::SdoErrorKind; errNumber is kept when flag is set.
    virtual void AddSdoError(std::int32_t objectKey, std::int32_t code, std::int32_t kind,
                             std::int16_t flag = 0, std::int32_t value = 0,
                             std::int32_t errNumber = 0) = 0;
    // A list of `capacity` empty slots (the settings are read).
    virtual void createList(std::int32_t capacity) = 0;
    // From oldCapacity to newCapacity slots, keeping the newest entries that
    // fit (the options dialog applies a new size).
    virtual void resizeList(std::int32_t oldCapacity, std::int32_t newCapacity) = 0;
};

// The communication setup's bit rate and port, which the device
// communication keeps.
class ComSetupServices {
public:
    virtual ~ComSetupServices() = default;
    virtual std::int32_t Baudrate() const = 0;   // kBaud
    virtual std::int32_t Port() const = 0;       // 0 to 3 for LPT1 to LPT4
    // A new workspace's: 1000 kBaud on LPT1.
    virtual void ResetComSetup() = 0;
};

// The main window's display refresh timer.
class DisplayTimer {
public:
    virtual ~DisplayTimer() = default;
    virtual void stop() = 0;
    virtual void start() = 0;
};

// The windows that drive the device (the start-up window, the tuning
// windows), as the commands that move the connection under them reach them.
class DrivingWindowServices {
public:
    virtual ~DrivingWindowServices() = default;
    // Whether one of them sends process data to the connected device now.
    virtual bool SendProcessData() = 0;
    // Their closing questions, then, unless one is cancelled, their closing
    // steps at the node, rate and port they drive. False on a Cancel, and
    // then none is closed.
    virtual bool CloseDrivingWindows() = 0;
};

// A parameter window that RefreshOpenForms re-reads while it is open.
class RefreshableForm {
public:
    virtual ~RefreshableForm() = default;
    // True from the window's load to its unload.
    virtual bool Active() const = 0;
    virtual void Refresh_Form() = 0;
};


// Installing nullptr puts the stand-in back.
void installMonitorServices(MonitorServices* services);
void installRecorderServices(RecorderServices* services);
void installAxisServices(AxisServices* services);
void installProfileFileServices(ProfileFileServices* services);
void installSdoErrorServices(SdoErrorServices* services);
void installComSetupServices(ComSetupServices* services);
void installDisplayTimer(DisplayTimer* timer);
void installDrivingWindowServices(DrivingWindowServices* services);
void installForm(FormId id, RefreshableForm* form);

MonitorServices& monitorServices();
RecorderServices& recorderServices();
AxisServices& axisServices();
ProfileFileServices& profileFileServices();
SdoErrorServices& sdoErrorServices();
ComSetupServices& comSetupServices();
DisplayTimer* displayTimer();   // nullptr while no main window exists
DrivingWindowServices& drivingWindowServices();

// Whether a command that moves the connection (another node, bit rate or
// port, a bus search, a reconnection elsewhere) may go on. A drive must stay
// with the node it was switched on at, so the windows that send it process
// data close first, through their own question and switch-off; a Cancel
// there refuses the command. Refused outright while an axis auto-phases, as
// New and Load are. Without a window sending process data it asks nothing.
bool MayMoveConnection();
RefreshableForm* installedForm(FormId id);

// Every installation back to its stand-in (tests).
void resetNeighbourServices();

} // namespace korvane::shell
