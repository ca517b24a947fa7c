#include "axes/windows/axes_install.h"

#include "axes/windows/axes_window.h"
#include "axes/windows/profile_save_window.h"
#include "comm/can_is_open.h"
#include "shell/core/neighbour_services.h"
#include "shell/forms/subsystem_forms.h"
#include "shell/ui/ui_service.h"

#include <optional>

namespace korvane::axes {

namespace {

// The axis window as the main window created it; nullptr before.
NerxAxesFrm* axisWindow()
{
    return dynamic_cast<NerxAxesFrm*>(shell::installedForm(shell::FormId::NerxAxesFrm));
}

class AxisWindowServices final : public shell::AxisServices {
public:
    AxisWindowServices(shell::ModelData& model, shell::SharedState& shared) : model_(model), shared_(shared) {}

    bool AxisWindowActive() override
    {
        const NerxAxesFrm* window = axisWindow();
        return window != nullptr && window->Active();
    }
    // Only a loaded window has a page to rebuild; it is rebuilt when it loads.
    void ActualizeProfileGrid() override
    {
        if (NerxAxesFrm* window = axisWindow(); window != nullptr && window->Active())
            window->ActualizeProfileGrid();
    }
    void ShowProfileSaveForm() override
    {
        ProfileSaveFrm window(model_, shared_);
        shell::ui().execDialog(window);
        // Its "Upload" may have replaced the workspace's points under the page's rows.
        ActualizeProfileGrid();
    }
    // Sent whatever the last presence read found: a device that missed one
    // answer still measures and holds its torque. Only a closed adapter
    // cannot send it.
    void AbortAutoPhasing() override
    {
        if (NerxAxesFrm* window = axisWindow();
            window != nullptr && AutoPhasing::running(shared_) && comm::CanIsOpen())
            window->AutoPhaseBtn_Click(1);
    }

private:
    shell::ModelData& model_;
    shell::SharedState& shared_;
};

} // namespace

void installAxisWindows(monitor::ActualData& actual, shell::ModelData& model, shell::SharedState& shared,
                        std::function<QString(int axis)> windowWithAxisOn)
{
    shell::installFormFactory(shell::FormId::NerxAxesFrm, [&actual, &model, &shared, windowWithAxisOn] {
        auto window = std::make_unique<NerxAxesFrm>(actual, model, shared);
        window->setWindowWithAxisOn(windowWithAxisOn);
        return window;
    });
    static std::optional<AxisWindowServices> services;
    services.emplace(model, shared);
    shell::installAxisServices(&*services);
}

} // namespace korvane::axes
