#include "startup_tuning/windows/tuning_install.h"

#include "databases/windows/hardware_definition_window.h"
#include "shell/forms/subsystem_forms.h"
#include "shell/ui/ui_service.h"
#include "shell/windows/main_window.h"
#include "startup_tuning/windows/startup_window.h"
#include "startup_tuning/windows/tuning_window.h"

namespace korvane::startup_tuning {

void installTuningWindows(monitor::DueCycles& cycles)
{
    shell::installFormFactory(shell::FormId::TuningFrm, [&cycles] { return std::make_unique<TuningFrm>(cycles); });
}

namespace {

StartupWindowLinks startupLinks(comm::NodeList& nodes, shell::ModelData& model, shell::SharedState& shared)
{
    StartupWindowLinks links;
    links.tuningActive = [](int axis) {
        const shell::MainFrm* main = shell::MainFrm::existing();
        const shell::TuningForm* tuning = main ? main->tuningWindow(axis) : nullptr;
        return tuning && tuning->Active();
    };
    links.showAxis = [](int axis) {
        shell::MainFrm* main = shell::MainFrm::existing();
        if (!main)
            return;
        shell::AxesForm& axes = main->axesWindow();
        axes.SelectedAxis = axis;
        main->ShowNormalSize(shell::FormId::NerxAxesFrm);
        axes.HasFocus = true;
        axes.ShowActualValuesPage();
        axes.Refresh_Form();
        main->focusWindow(shell::FormId::NerxAxesFrm);
    };
    links.showHardwareDefinition = [&nodes, &model, &shared](QWidget* parent) {
        databases::HWdefineFrm window(nodes, model, shared, parent);
        shell::ui().execDialog(window);
    };
    return links;
}

} // namespace

void installStartupWindow(shell::ModelData& model, shell::SharedState& shared, const monitor::ActualData& actual,
                          comm::NmtQueue& nmt, monitor::DueCycles& cycles, comm::NodeList& nodes)
{
    shell::installFormFactory(shell::FormId::VOKStartupFrm, [&model, &shared, &actual, &nmt, &cycles, &nodes] {
        return std::make_unique<VOKStartupFrm>(model, shared, actual, nmt, cycles,
                                               startupLinks(nodes, model, shared));
    });
}

} // namespace korvane::startup_tuning
