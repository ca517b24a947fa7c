/*
 * Wires the subsystems together in two stages. The window, poll, recorder and database parts go in
 * before the start procedure runs; device communication is handed to that procedure as a callback,
 * which it calls only once the CAN library has loaded.
 */
#include "shell/program_parts.h"

#include "comm/device_commands.h"
#include "comm/dialogs/dialog_forms.h"
#include "comm/sdo_error_list.h"
#include "databases/databases_install.h"
#include "monitor/device_poll.h"
#include "monitor/display_refresh.h"
#include "monitor/windows/monitor_windows_install.h"
#include "parameters/windows/parameters_install.h"
#include "recorder/recorder_state.h"
#include "recorder/windows/recorder_install.h"
#include "shell/forms/device_commands.h"
#include "shell/startup/program_comm_host.h"

namespace korvane::shell {

namespace {

// The subsystems' own state for the program's run.
recorder::RecorderState recorderState;

} // namespace

void installSubsystemParts()
{
    comm::installDialogForms();
    monitor::installDevicePoll();
    monitor::installDisplayRefresh();
    monitor::installMonitorWindows();
    parameters::installParameterWindows();
    recorder::installRecorder(recorderState);
    databases::installTypeDatabases();
}

void installDeviceCommunication()
{
    // Static, so the address given to installHost stays valid after this function returns; a
    // repeated call passes the same object.
    static ProgramCommHost host;
    comm::installHost(&host);
    installDeviceCommands(&comm::deviceCommands());
    comm::installSdoErrorList();
}

} // namespace korvane::shell
