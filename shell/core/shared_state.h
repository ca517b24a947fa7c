#pragma once
// The flags and per-user settings the shell and the subsystems share. The
// program holds one; the composition root hands it to the parts that use it.

#include <array>
#include <cstdint>

#include <QString>

#include "shell/core/option_flags.h"

namespace korvane::shell {

// Window layouts kept in the settings (owner: the error and user value windows).
template <int Columns>
struct FormLayout {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t State = 0;
    std::array<std::int32_t, Columns> ColWidth{};
};
using ErrorFormLayout = FormLayout<10>;       // columns 0 to 8 stored
using UserValueFormLayout = FormLayout<17>;   // columns 0 to 15 stored

struct OptionMasks {
    std::int32_t OptionFlags = 0;
    std::int32_t ToolbarMask = 0;
    std::int32_t StatusbarMask = 0;
};

// The per-user settings held in memory between start and exit
// (owner: the settings store; the options dialog edits them). Times in seconds.
struct Settings {
    QString ViewerPath;
    double RefreshTime = 0.0;
    double SDOSTimeOut = 0.0;
    double SDOVTimeOut = 0.0;
    double NMTTimeOut = 0.0;
    double NMTTimeOutReset = 0.0;
    std::uint8_t MaxNumOfNodes = 0;
    std::int32_t SDOchannel = 0;
    std::int32_t Offline = 0;   // 1: the program talks to no device
    ::korvane::shell::OptionMasks OptionMasks;
    std::int32_t SDOErrorListSize = 0;
    ErrorFormLayout ErrorFrmLayout;
    UserValueFormLayout UserValueFrmLayout;
};

// The values the shell and the subsystems built so far share. It takes no new
// fields: a new subsystem keeps its own state in its own folder and passes it
// to its plain classes.
struct SharedState {
    // Start procedure
    QString AppName;
    // Folder of the workspace last saved or loaded, without a trailing "/"
    // (kept in the settings; the start folder of the file dialogs).
    QString WorkDir;
    bool ExitRequested = false;
    bool PollEnabled = false;

    // Workspace model: set by every edit, cleared by New, Load and Save.
    bool WorkspaceChanged = false;

    // Device communication
    bool Online = false;
    std::int32_t DeviceProfile = 0;   // 0: device type not supported
    std::int32_t Master = 0;          // 0: the program does not guard the node
    std::int16_t CanPortWord = 0;     // port index * 256 + node number
    bool TransferStop = true;         // no file transfer runs

    // Monitoring
    std::int32_t NodeState = 255;   // 255: no device or offline

    // Axis parameters and profiles
    std::int32_t AutoPhaseAxis = 0;      // axis + 1 of a running auto-phasing
    std::int32_t ProfilesInDevice = 0;   // bit 4 * axis + profile
    std::int16_t SendDriveFile = 0;
    std::int16_t SendMotorFile = 0;

    // Per-user settings
    ::korvane::shell::Settings Settings;

    // Options dialog: the SDO error list capacity last applied.
    std::int32_t LastListSize = 0;
};

} // namespace korvane::shell
