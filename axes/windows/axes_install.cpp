#include "axes/windows/axes_install.h"

#include "axes/windows/axes_window.h"
#include "axes/windows/profile_save_window.h"
#include "shell/core/neighbour_services.h"
#include "shell/forms/subsystem_forms.h"
#include "shell/ui/ui_service.h"

namespace korvane::axes {

namespace {

// The axis window as the main window created it; nullptr before.
NerxAxesFrm* axisWindow()
{
    return dynamic_cast<NerxAxesFrm*>(shell::installedForm(shell::FormId::NerxAxesFrm));
}

class AxisWindowServices final : public shell::AxisServices {
public:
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
        ProfileSaveFrm window;
        shell::ui().execDialog(window);
    }
};

} // namespace

void installAxisWindows(monitor::ActualData& actual)
{
    shell::installFormFactory(shell::FormId::NerxAxesFrm, [&actual] { return std::make_unique<NerxAxesFrm>(actual); });
    static AxisWindowServices services;
    shell::installAxisServices(&services);
}

} // namespace korvane::axes
