#pragma once
// Upload of all parameters into the device image, download of the workspace,
// and the two commands Send and Actualize built on them.

#include <cstdint>

namespace korvane::comm {

// Bit 4 * axis + profile for each motion profile the device holds (0 without
// a supported device); part of the upload.
std::int32_t ReadProfilesInDevice();
void UploadAllParameters();
// The device's pre-defined error field into the field history (error_history.h).
void ReadErrorField();
void DownloadAllParameters();

void SendWorkspaceToDevice();
void ActualizeWorkspace();

} // namespace korvane::comm
