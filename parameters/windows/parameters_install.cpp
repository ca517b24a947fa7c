#include "parameters/windows/parameters_install.h"

#include "parameters/windows/com_window.h"
#include "parameters/windows/digital_input_window.h"
#include "parameters/windows/digital_output_window.h"
#include "parameters/windows/module_window.h"
#include "shell/forms/subsystem_forms.h"

namespace korvane::parameters {

void installParameterWindows()
{
    shell::installFormFactory(shell::FormId::VOKComFrm, [] { return std::make_unique<VOKComFrm>(); });
    shell::installFormFactory(shell::FormId::NerxModuleFrm, [] { return std::make_unique<NerxModuleFrm>(); });
    shell::installFormFactory(shell::FormId::DOFrm, [] { return std::make_unique<DOFrm>(); });
    shell::installFormFactory(shell::FormId::DIFrm, [] { return std::make_unique<DIFrm>(); });
}

} // namespace korvane::parameters
