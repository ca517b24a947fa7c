#include "axes/windows/axes_install.h"

#include "axes/windows/axes_window.h"
#include "shell/forms/subsystem_forms.h"

namespace korvane::axes {

void installAxisWindows()
{
    shell::installFormFactory(shell::FormId::NerxAxesFrm, [] { return std::make_unique<NerxAxesFrm>(); });
}

} // namespace korvane::axes
