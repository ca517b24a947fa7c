#pragma once
// Upload of all parameters into the device image, download of the workspace,
// and the two commands Send and Actualize built on them.

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

namespace korvane::comm {

// What the upload reads of the module itself, for the module's actual values
// (which comm does not keep).
struct ModuleIdentity {
    std::int32_t DSPVersion = 0;        // 0x2100 sub 3
    std::array<QString, 3> ModulText;   // 0x2101 subs 1 to 3, 16 characters each, blank-padded
};
// Where each upload of a supported device hands it from then on; an empty
// sink drops it.
using ModuleIdentitySink = std::function<void(const ModuleIdentity&)>;
void installModuleIdentitySink(ModuleIdentitySink sink);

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
