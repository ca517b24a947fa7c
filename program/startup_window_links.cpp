/*
 * Builds the callbacks through which the start-up window reaches the tuning windows, an axis's
 * actual values and the hardware definition. The main window is looked up at each call, so links
 * made before it exists work once it does.
 */
#include "program/startup_window_links.h"

#include "databases/windows/hardware_definition_window.h"
#include "shell/windows/main_window.h"

namespace korvane::program {

startup_tuning::StartupWindowLinks startupWindowLinks(comm::NodeList& nodes, shell::ModelData& model,
                                                      shell::SharedState& shared)
{
    startup_tuning::StartupWindowLinks links;
    links.tuningActive = [](int axis) {
        const shell::MainFrm* main = shell::MainFrm::existing();
        const shell::TuningForm* tuning = main ? main->tuningWindow(axis) : nullptr;
        return tuning && tuning->Active();
    };
    links.showAxis = [](int axis) {
        shell::MainFrm* main = shell::MainFrm::existing();
        // Without a main window the request is dropped.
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
    // Captured by reference: nodes, model and shared must outlive the returned links.
    links.showHardwareDefinition = [&nodes, &model, &shared](QWidget* parent) {
        databases::OpenHardwareDefinition(nodes, model, shared, parent);
    };
    return links;
}

} // namespace korvane::program
