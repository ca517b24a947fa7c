#pragma once
// The shell's record of the workspace and the device image. The program holds
// one; the composition root hands it to the parts that work on it.

#include <array>

#include <QString>

#include "shell/core/workspace_data.h"

namespace korvane::shell {

// The workspace (what the user edits and saves), the device image (what the
// device holds as far as the program knows) and their companions
// (owner: the workspace model).
struct ModelData {
    // WorkspaceData
    CommData WorkspaceComm;
    ModulData WorkspaceModul;
    std::array<AxisData, 4> WorkspaceAxes{};   // 0 to 2 used
    UserParList UserParReWrite;
    // DeviceImage
    CommData DeviceComm;
    ModulData DeviceModul;
    std::array<AxisData, 4> DeviceAxes{};
    UserParList UserParReWriteDevice;   // same count as UserParReWrite

    UserParList UserParActual;
    std::array<StartupAxisSetting, 4> StartupSettings{};   // 0 to 2 used
    QString PrnTitle;
    QString PrnProducer;
    QString PrnFirm;
    QString FileDescription;   // lines separated by CR LF
};

} // namespace korvane::shell
