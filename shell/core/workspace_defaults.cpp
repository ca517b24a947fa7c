/*
 * Puts the shared model back to its defaults and lets open windows read it again.
 * ResetWorkspaceData resets the communication setup, the print texts, the module, the first three
 * axes, the user lists and the start-up settings in place; it then stops there or goes on to copy
 * the result into the device image. RefreshOpenForms must come after these changes, since the
 * windows show what is in the shared data at that moment.
 */
#include "shell/core/workspace_defaults.h"

#include "shell/core/file_sections.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/parameter_map.h"
#include "shell/core/program_state.h"

namespace korvane::shell {

namespace {

void resetComm(CommData& comm)
{
    comm.DeviceType = 0;
    comm.ErrorReg = 0;
    comm.DeviceName.clear();
    comm.HWVersion.clear();
    comm.SWVersion.clear();
    comm.NodeID = 0;
    comm.GuardTime = 0;
    comm.LifeTimeFactor = 0;
    comm.NodeGuardingID = 0;
    comm.StoreLargestSupSubIndex = 0;
    comm.SaveAll = comm.SaveCom = comm.SaveApp = comm.SaveManDef = 0;
    comm.RestoreLargestSupSubIndex = 0;
    comm.RestoreAll = comm.RestoreCom = comm.RestoreApp = comm.RestoreManDef = 0;
    comm.NumberOfSupportedEntries = 0;
    comm.ConfigDate = 0;
    comm.ConfigTime = 0;
    comm.StoreEDS = 0;
    comm.StorageEDSFormat = 0;
    comm.COBIDEmergencyMes = 0;
    for (int i = 0; i < 2; ++i)
        comm.ServerSdoPar[i] = ServerSdoPar{};
    for (int i = 0; i < 4; ++i) {
        comm.ReceivePdo[i] = PdoCommPar{};
        comm.TransmitPdo[i] = PdoCommPar{};
    }
}

void resetModul(ModulData& modul)
{
    modul.ModelDesc.clear();
    modul.ModulType = 0;
    modul.AxesNum = 0;
    for (int i = 0; i < 6; ++i)
        modul.AnalogOut[i] = AnalogOutPar{};
}

void resetAxis(AxisData& axis)
{
    axis.NumOfSetEntries = 28;
    axis.Desc.clear();
    axis.PowerSectionDriveType.clear();
    axis.MotorType.clear();
    // The parameters are zeroed first, so the four values below must follow the loop. They match
    // setParameterDefault in workspace_file.cpp, so a file without these keys loads the same
    // values as a reset.
    for (auto field : AxisSetParameters)
        axis.*field = 0;
    axis.ResolverPoles = 2;
    axis.MotorPolesToResolverPoles = 2;
    axis.DriveLLScaleFactor = 1000;
    axis.MotorLLScaleFactor = 1000;
    axis.NumOfMotionCtrlEntries = 16;
    for (auto field : AxisMotionControlParameters)
        axis.*field = 0;
    for (int p = 0; p < 4; ++p) {
        axis.Profile[p].Name.clear();
        axis.Profile[p].Points.empty();
    }
}

void resetStartup(StartupAxisSetting& setting)
{
    static constexpr std::array<std::int32_t, 10> values{0, 0, 1000, -1000, 1000, -1000, 1000, -1000, 30, 1000};
    // 1 is velocity mode; the last two of the twelve values are left as they are.
    setting.Mode = 1;
    for (std::size_t k = 0; k < values.size(); ++k)
        setting.Values[k] = values[k];
}

} // namespace

void ResetWorkspaceData(bool defaultsOnly)
{
    ModelData& m = model();
    SharedState& s = shared();

    comSetupServices().ResetComSetup();

    m.PrnTitle.clear();
    m.PrnProducer.clear();
    m.PrnFirm.clear();
    m.FileDescription.clear();

    resetComm(m.WorkspaceComm);
    // The workspace file stores this field from DeviceComm, so it is reset here even when
    // defaultsOnly is set.
    m.DeviceComm.PreDefErrorField = 0;

    resetModul(m.WorkspaceModul);
    for (int a = 0; a < 3; ++a)
        resetAxis(m.WorkspaceAxes[a]);
    announceWorkspaceReplaced(3);

    m.UserParReWrite.empty();
    m.UserParReWriteDevice.empty();
    m.UserParActual.empty();

    for (int a = 0; a < 3; ++a)
        resetStartup(m.StartupSettings[a]);

    if (defaultsOnly)
        return;
    s.WorkspaceChanged = false;
    // Must follow the resets above, so that the device image receives the defaults.
    CopyWorkspaceToDevice();
    RefreshOpenForms();
    axisServices().ActualizeProfileGrid();
}

void RefreshOpenForms()
{
    for (const FormId id : kRefreshedForms) {
        // A window that is not installed or not active is passed over.
        RefreshableForm* form = installedForm(id);
        if (form && form->Active())
            form->Refresh_Form();
    }
}

} // namespace korvane::shell
