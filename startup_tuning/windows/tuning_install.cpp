/*
 * Registers one factory per form id; nothing is built here, and each factory run makes a new
 * window over the same referenced objects.
 */
#include "startup_tuning/windows/tuning_install.h"

#include "shell/forms/subsystem_forms.h"
#include "startup_tuning/windows/tuning_window.h"

namespace korvane::startup_tuning {

void installTuningWindows(monitor::DueCycles& cycles, const shell::SharedState& shared)
{
    shell::installFormFactory(shell::FormId::TuningFrm,
                              [&cycles, &shared] { return std::make_unique<TuningFrm>(cycles, shared); });
}

void installStartupWindow(shell::ModelData& model, shell::SharedState& shared, const monitor::ActualData& actual,
                          comm::NmtQueue& nmt, monitor::DueCycles& cycles, StartupWindowLinks links)
{
    // The links are captured by copy because the parameter dies when this call returns; the
    // objects captured by reference must outlive the factory.
    shell::installFormFactory(shell::FormId::VOKStartupFrm, [&model, &shared, &actual, &nmt, &cycles, links] {
        return std::make_unique<VOKStartupFrm>(model, shared, actual, nmt, cycles, links);
    });
}

} // namespace korvane::startup_tuning
