#pragma once
// Putting the workspace to its defaults, and making the open windows re-read
// the shared data after a bulk change.

namespace korvane::shell {

// Every workspace field to its default. With defaultsOnly (start-up) the
// device image, WorkspaceChanged and the windows are left alone; otherwise
// ("New") WorkspaceChanged is cleared, the workspace is copied into the device
// image, the open windows are refreshed and the axis window's profile grid is
// rebuilt.
void ResetWorkspaceData(bool defaultsOnly = false);

// Refresh_Form of each open window, in the order VOKComFrm, NerxModuleFrm,
// NerxAxesFrm, UserValueFrm, DOFrm, DIFrm.
void RefreshOpenForms();

} // namespace korvane::shell
