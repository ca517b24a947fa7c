#include "axes/windows/axes_install.h"

#include "axes/windows/axes_window.h"
#include "shell/forms/subsystem_forms.h"

namespace korvane::axes {

void installAxisWindows(monitor::ActualData& actual)
{
    shell::installFormFactory(shell::FormId::NerxAxesFrm, [&actual] { return std::make_unique<NerxAxesFrm>(actual); });
}

} // namespace korvane::axes
