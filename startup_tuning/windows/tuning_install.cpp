#include "startup_tuning/windows/tuning_install.h"

#include "shell/forms/subsystem_forms.h"
#include "startup_tuning/windows/tuning_window.h"

namespace korvane::startup_tuning {

void installTuningWindows()
{
    shell::installFormFactory(shell::FormId::TuningFrm, [] { return std::make_unique<TuningFrm>(); });
}

} // namespace korvane::startup_tuning
