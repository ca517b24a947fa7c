#pragma once
// Upload of all parameters into the device image, download of the workspace,
// and the two commands Send and Actualize built on them.

namespace korvane::comm {

void UploadAllParameters();
// The device's pre-defined error field into error history list 0.
void ReadErrorField();
void DownloadAllParameters();

void SendWorkspaceToDevice();
void ActualizeWorkspace();

} // namespace korvane::comm
