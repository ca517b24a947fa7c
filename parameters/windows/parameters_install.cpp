/*
 * Registers a factory for each of four windows with the shell. Calling a factory builds a new
 * window from the program state passed in here, handed over by unique_ptr so the caller owns it.
 * The window classes are needed only in this source file, as the header names just the state they
 * work on.
 */
#include "parameters/windows/parameters_install.h"

#include "parameters/windows/com_window.h"
#include "parameters/windows/digital_input_window.h"
#include "parameters/windows/digital_output_window.h"
#include "parameters/windows/module_window.h"
#include "shell/forms/subsystem_forms.h"

namespace korvane::parameters {

void installParameterWindows(monitor::ActualData& actual, comm::NodeList& nodes, comm::ErrorHistories& histories,
                             shell::ModelData& model, shell::SharedState& shared, comm::ComSetup& comSetup,
                             monitor::ConfigurationWordReads& reads)
{
    // The lambdas hold references to the caller's objects, not copies, so those objects must
    // outlive the registered factories.
    shell::installFormFactory(shell::FormId::VOKComFrm, [&nodes, &histories, &model, &shared, &comSetup, &reads] {
        return std::make_unique<VOKComFrm>(nodes, histories, model, shared, comSetup, reads);
    });
    shell::installFormFactory(shell::FormId::NerxModuleFrm, [&actual, &model, &shared] {
        return std::make_unique<NerxModuleFrm>(actual, model, shared);
    });
    shell::installFormFactory(shell::FormId::DOFrm, [&actual, &model, &shared, &reads] {
        return std::make_unique<DOFrm>(actual, model, shared, reads);
    });
    shell::installFormFactory(shell::FormId::DIFrm, [&actual, &model, &shared, &reads] {
        return std::make_unique<DIFrm>(actual, model, shared, reads);
    });
}

} // namespace korvane::parameters
