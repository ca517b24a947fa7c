/*
 * Connects comm to the shell: first its plain parts, then a factory per child window that makes a
 * new window at each call, and last the clock dialog's opener.
 */
#include "comm/windows/comm_install.h"

#include "comm/comm_parts.h"
#include "comm/device_clock.h"
#include "comm/windows/com_setup_window.h"
#include "comm/windows/device_clock_window.h"
#include "comm/windows/nmt_command_window.h"
#include "comm/windows/transfer_window.h"
#include "shell/ui/ui_service.h"

namespace korvane::comm {

void installComm(CommState& state, shell::ModelData& model, shell::SharedState& shared)
{
    installCommParts(state, model, shared);
    shell::installFormFactory(shell::FormId::ComFrm, [] { return std::make_unique<ComFrm>(); });
    shell::installFormFactory(shell::FormId::OPModeFrm, [] { return std::make_unique<OPModeFrm>(); });
    shell::installFormFactory(shell::FormId::TransferFrm, [] { return std::make_unique<TransferFrm>(); });
    // Passed on by reference, as the dialog rereads the value at each timer tick.
    installClockDialog([](const std::int32_t& deviceClock) {
        ChangeRTCFrm dialog(deviceClock);
        shell::ui().execDialog(dialog);
    });
}

} // namespace korvane::comm
