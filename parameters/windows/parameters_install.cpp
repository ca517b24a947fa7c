#include "parameters/windows/parameters_install.h"

#include "parameters/windows/com_window.h"
#include "parameters/windows/digital_input_window.h"
#include "parameters/windows/digital_output_window.h"
#include "parameters/windows/module_window.h"
#include "shell/forms/subsystem_forms.h"

namespace korvane::parameters {

void installParameterWindows(monitor::ActualData& actual, comm::NodeList& nodes, comm::ErrorHistories& histories)
{
    shell::installFormFactory(shell::FormId::VOKComFrm,
                              [&nodes, &histories] { return std::make_unique<VOKComFrm>(nodes, histories); });
    shell::installFormFactory(shell::FormId::NerxModuleFrm, [&actual] { return std::make_unique<NerxModuleFrm>(actual); });
    shell::installFormFactory(shell::FormId::DOFrm, [&actual] { return std::make_unique<DOFrm>(actual); });
    shell::installFormFactory(shell::FormId::DIFrm, [&actual] { return std::make_unique<DIFrm>(actual); });
}

} // namespace korvane::parameters
