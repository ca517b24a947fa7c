#include "shell/core/program_state.h"

#include <algorithm>

namespace korvane::shell {

namespace {
ModelData& modelInstance()
{
    static ModelData instance;
    return instance;
}
SharedState& sharedInstance()
{
    static SharedState instance;
    return instance;
}

void copyComm(const CommData& from, CommData& to, bool withNodeId)
{
    to.DeviceType = from.DeviceType;
    to.ErrorReg = from.ErrorReg;
    to.DeviceName = from.DeviceName;
    to.HWVersion = from.HWVersion;
    to.SWVersion = from.SWVersion;
    if (withNodeId)
        to.NodeID = from.NodeID;
    to.GuardTime = from.GuardTime;
    to.LifeTimeFactor = from.LifeTimeFactor;
    to.NodeGuardingID = from.NodeGuardingID;
    to.StoreLargestSupSubIndex = from.StoreLargestSupSubIndex;
    to.SaveAll = from.SaveAll;
    to.SaveCom = from.SaveCom;
    to.SaveApp = from.SaveApp;
    to.SaveManDef = from.SaveManDef;
    to.RestoreLargestSupSubIndex = from.RestoreLargestSupSubIndex;
    to.RestoreAll = from.RestoreAll;
    to.RestoreCom = from.RestoreCom;
    to.RestoreApp = from.RestoreApp;
    to.RestoreManDef = from.RestoreManDef;
    to.NumberOfSupportedEntries = from.NumberOfSupportedEntries;
    to.ConfigDate = from.ConfigDate;
    to.ConfigTime = from.ConfigTime;
    to.StoreEDS = from.StoreEDS;
    to.StorageEDSFormat = from.StorageEDSFormat;
    to.COBIDEmergencyMes = from.COBIDEmergencyMes;
    for (int i = 0; i < 2; ++i)
        to.ServerSdoPar[i] = from.ServerSdoPar[i];
    for (int i = 0; i < 4; ++i) {
        to.ReceivePdo[i] = from.ReceivePdo[i];
        to.TransmitPdo[i] = from.TransmitPdo[i];
    }
}

void copyModul(const ModulData& from, ModulData& to)
{
    to.ModelDesc = from.ModelDesc;
    to.ModulType = from.ModulType;
    to.AxesNum = from.AxesNum;
    for (int i = 0; i < 6; ++i)
        to.AnalogOut[i] = from.AnalogOut[i];
}

void copyAxis(const AxisData& from, AxisData& to)
{
    to.Desc = from.Desc;
    to.PowerSectionDriveType = from.PowerSectionDriveType;
    to.MotorType = from.MotorType;
    for (auto field : AxisSetParameters)
        to.*field = from.*field;
    for (auto field : AxisMotionControlParameters)
        to.*field = from.*field;
    for (int p = 0; p < 4; ++p)
        to.Profile[p].Name = from.Profile[p].Name;
}

void copyUserValues(const UserParList& from, UserParList& to)
{
    const int n = std::min(from.count(), to.count());
    for (int i = 0; i < n; ++i)
        to[i].Value = from[i].Value;
}

} // namespace

ModelData& model() { return modelInstance(); }
SharedState& shared() { return sharedInstance(); }

void resetProgramState()
{
    modelInstance() = ModelData{};
    sharedInstance() = SharedState{};
}

void InitErrorHistories()
{
    for (int list = 0; list < 2; ++list) {
        ErrorHistoryHeader& header = model().ErrorHistoryHeaders[list];
        header.Capacity = 128;
        header.WriteIndex = 0;
        header.FirstIndex = 0;
        header.Count = 0;
    }
}

void CopyWorkspaceToDevice()
{
    ModelData& m = model();
    copyComm(m.WorkspaceComm, m.DeviceComm, true);
    copyModul(m.WorkspaceModul, m.DeviceModul);
    for (int a = 0; a < 3; ++a)
        copyAxis(m.WorkspaceAxes[a], m.DeviceAxes[a]);
    copyUserValues(m.UserParReWrite, m.UserParReWriteDevice);
}

void CopyDeviceToWorkspace()
{
    ModelData& m = model();
    copyComm(m.DeviceComm, m.WorkspaceComm, false);
    copyModul(m.DeviceModul, m.WorkspaceModul);
    for (int a = 0; a < 3; ++a)
        copyAxis(m.DeviceAxes[a], m.WorkspaceAxes[a]);
    copyUserValues(m.UserParReWriteDevice, m.UserParReWrite);
}

} // namespace korvane::shell
