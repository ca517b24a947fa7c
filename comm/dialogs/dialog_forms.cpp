/*
 * Registers one factory for each of three comm windows with the shell, so that a window is built
 * when its factory is called, not at install.
 */
#include "comm/dialogs/dialog_forms.h"

#include "comm/dialogs/com_setup_window.h"
#include "comm/dialogs/nmt_command_window.h"
#include "comm/dialogs/transfer_window.h"

namespace korvane::comm {

void installDialogForms()
{
    shell::installFormFactory(shell::FormId::ComFrm, [] { return std::make_unique<ComFrm>(); });
    shell::installFormFactory(shell::FormId::OPModeFrm, [] { return std::make_unique<OPModeFrm>(); });
    shell::installFormFactory(shell::FormId::TransferFrm, [] { return std::make_unique<TransferFrm>(); });
}

} // namespace korvane::comm
