#pragma once
// The profile save window's work without the window: the workspace profiles
// it lists, the commands it offers, and saving them as point files under
// their default names into one folder.

#include <cstdint>
#include <vector>

#include <QString>
#include <QStringList>

#include "axes/profile_lines.h"

namespace korvane::axes {

class ProfileSaveList {
public:
    // Lists and saves the profiles of `model`'s workspace, offering the
    // upload as `shared` says.
    ProfileSaveList(const shell::ModelData& model, const shell::SharedState& shared) : model_(model), shared_(shared)
    {
    }

    std::vector<ProfileLine> lines;
    // Copies of the two masks, taken when the list is filled.
    std::int32_t ProfilesInDevice = 0;
    std::int32_t ProfilesInMem = 0;

    // Takes the masks and lists the workspace profiles, every line selected.
    void fill();
    // Fetching the device's profiles first needs a module of a known type that holds some.
    bool uploadOffered() const;
    bool saveOffered() const { return ProfilesInMem != 0; }

    // Saves the selected lines (every line when `all`) into `folder`, an
    // existing file replaced. The failures, one message each; empty when
    // every file was written.
    QStringList save(const QString& folder, bool all) const;

private:
    const shell::ModelData& model_;
    const shell::SharedState& shared_;
};

} // namespace korvane::axes
