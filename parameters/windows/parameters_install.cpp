#include "parameters/windows/parameters_install.h"

#include "parameters/windows/com_window.h"
#include "shell/forms/subsystem_forms.h"

namespace korvane::parameters {

void installParameterWindows()
{
    shell::installFormFactory(shell::FormId::VOKComFrm, [] { return std::make_unique<VOKComFrm>(); });
}

} // namespace korvane::parameters
