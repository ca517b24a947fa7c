#include "parameters/windows/parameters_install.h"

#include "shell/forms/subsystem_forms.h"

namespace korvane::parameters {

void installParameterWindows()
{
}

} // namespace korvane::parameters
