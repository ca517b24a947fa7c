/*
 * Holds the subsystems' state objects for the whole process and passes them to the install calls
 * that connect communication, monitor, parameters, axes, tuning, recorder and databases.
 * installSubsystemParts wires the windows and services. installDeviceCommunication is not called
 * from it but goes out as a callback in startOptions, next to startTavlink32 as the library
 * loader. The two share monitorState: windows receive its DeviceActual and Cycles, and the
 * communication host gets the same Cycles.
 */
#include "program/program_parts.h"

#include "axes/profile_files_install.h"
#include "axes/windows/axes_install.h"
#include "comm/comm_state.h"
#include "comm/device_commands.h"
#include "comm/error_history.h"
#include "comm/held_objects.h"
#include "comm/node_list.h"
#include "comm/sdo_error_list.h"
#include "comm/windows/comm_install.h"
#include "databases/databases_install.h"
#include "monitor/configuration_word_reads.h"
#include "monitor/monitor_state.h"
#include "monitor/windows/monitor_install.h"
#include "parameters/windows/parameters_install.h"
#include "program/driving_windows.h"
#include "program/held_objects_of_windows.h"
#include "program/program_comm_host.h"
#include "program/startup_window_links.h"
#include "program/tavlink32_binding.h"
#include "recorder/recorder_state.h"
#include "recorder/windows/rec_graphic_install.h"
#include "recorder/windows/recorder_install.h"
#include "shell/core/program_state.h"
#include "shell/forms/device_commands.h"
#include "startup_tuning/windows/tuning_install.h"

namespace korvane::program {

namespace {

// The subsystems' own state for the program's run.
monitor::MonitorState monitorState;
comm::CommState commState;
recorder::RecorderState recorderState;
// What the start-up and tuning windows hold of the axes they drive.
HeldObjectsOfWindows heldObjectsOfWindows;

} // namespace

void installSubsystemParts()
{
    // A run starts from nothing read of a module: values of a former run (a
    // program started again in the same process) would steer the windows
    // before the first poll.
    monitorState = monitor::MonitorState{};
    comm::installComm(commState, shell::model(), shell::shared());
    monitor::installMonitor(monitorState, comm::errorHistories()[comm::EmergencyHistory], shell::model(),
                            shell::shared(), commState);
    parameters::installParameterWindows(monitorState.DeviceActual, comm::nodeList(), comm::errorHistories(),
                                        shell::model(), shell::shared(), commState.ComFrm,
                                        monitor::configurationWordReads());
    axes::installAxisWindows(monitorState.DeviceActual, shell::model(), shell::shared(), windowWithAxisOn);
    startup_tuning::installTuningWindows(monitorState.Cycles, shell::shared());
    startup_tuning::installStartupWindow(shell::model(), shell::shared(), monitorState.DeviceActual, commState.NmtQueue,
                                         monitorState.Cycles,
                                         startupWindowLinks(comm::nodeList(), shell::model(), shell::shared()));
    comm::installHeldObjects(&heldObjectsOfWindows);
    // Static because installNmtWindows receives its address; a local object would be gone once
    // this function returned. It is built on the first call, and later calls install the same
    // object again.
    static DrivingWindows drivingWindows;
    comm::installNmtWindows(&drivingWindows);
    recorder::installRecorder(recorderState);
    recorder::installRecorderWindow(recorderState, shell::shared());
    databases::installTypeDatabases(shell::model(), shell::shared());
    axes::installProfileFiles(shell::model());
}

void installDeviceCommunication()
{
    // The host keeps a pointer to Cycles. Resetting monitorState assigns into the same object and
    // leaves its address unchanged, so the pointer still holds when this host, built only once, is
    // installed again.
    static ProgramCommHost host(&monitorState.Cycles);
    comm::installHost(&host);
    shell::installDeviceCommands(&comm::deviceCommands());
    comm::installSdoErrorList();
}

shell::StartOptions startOptions()
{
    shell::StartOptions options;
    // The installer and the start procedure have separate settings for the same loader. A second
    // call does not load the library again, but it does repeat the call InpCANreg(0).
    options.installer.loadLibrary = startTavlink32;
    options.loadLibrary = startTavlink32;
    options.installDeviceParts = installDeviceCommunication;
    return options;
}

} // namespace korvane::program
