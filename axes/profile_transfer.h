#pragma once
// Motion profiles moved between the workspace and the connected device as
// point files: each profile goes through a temporary file in a private folder
// of the run (removed afterwards, never the program's folder) and a guarded
// SDO file transfer of the profile's object, which the user can stop
// (TransferStop) and which aborts after a time without data.

#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

#include "axes/profile_lines.h"

namespace korvane::axes {

inline constexpr float kProfileTransferTimeout = 15.0f;

// Object 0x2012 + 0x10 * axis, subindex 0x0F + 0x10 * profile, on channel 1.
std::int32_t profileObjectKey(int axis, int profile);

class ProfileTransfer {
public:
    // download: workspace to device; else device to workspace. The workspace
    // is `model`'s; `shared` holds the device's profile mask and the stop flag.
    ProfileTransfer(bool download, shell::ModelData& model, shell::SharedState& shared)
        : download_(download), model_(model), shared_(shared)
    {
    }
    bool download() const { return download_; }

    // Where a run shows its state; unset ones are skipped.
    std::function<void(int line)> lineChanged;
    std::function<void(const QString& text)> currentFile;   // "" when the run ends
    std::function<void(double percent)> progress;

    std::vector<ProfileLine> lines;

    // Lists the profiles to move, every line selected and unmarked: for a
    // download those the workspace holds, for an upload those the device holds.
    void list();
    // Moves the selected profiles in list order. A good download sets the
    // profile's bit in ProfilesInDevice; a good upload replaces the
    // workspace profile's points (an upload marks the workspace changed).
    // A failed profile keeps its side as it was and the run goes on; once
    // TransferStop is set no further profile is touched. True when every
    // profile went well and the run was not stopped.
    bool run();

private:
    bool moveOne(const ProfileLine& line, const QString& tempFile);
    void setMark(int k, ProfileLine::Mark mark);

    bool download_;
    shell::ModelData& model_;
    shell::SharedState& shared_;
};

} // namespace korvane::axes
