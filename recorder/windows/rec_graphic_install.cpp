#include "recorder/windows/rec_graphic_install.h"

#include "recorder/windows/rec_graphic_frm.h"
#include "shell/forms/subsystem_forms.h"

namespace korvane::recorder {

void installRecorderWindow(RecorderState& state, const shell::SharedState& shared)
{
    // What the window keeps across closing and opening, for the program run.
    static RecGraphicMemory memory;
    memory = {};
    shell::installFormFactory(shell::FormId::RecGraphicFrm, [&state, &shared] {
        return std::make_unique<RecGraphicFrm>(state, shared, memory);
    });
}

} // namespace korvane::recorder
