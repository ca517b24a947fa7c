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

namespace korvane::axes {

inline constexpr float kProfileTransferTimeout = 15.0f;

// Object 0x2012 + 0x10 * axis, subindex 0x0F + 0x10 * profile, on channel 1.
std::int32_t profileObjectKey(int axis, int profile);
// Object 0x2012 + 0x10 * axis: subindex 1 + 0x10 * profile holds the name,
// 2 + 0x10 * profile is above 0 while the device holds the profile.
std::int32_t profileNameKey(int axis, int profile);
std::int32_t profilePresenceKey(int axis, int profile);
// The profile's bit in a profile mask.
inline std::int32_t profileBit(int axis, int profile) { return 1 << (4 * axis + profile); }

struct ProfileTransferLine {
    enum class Mark { None, Ok, Error };
    int axis = 0;
    int profile = 0;
    QString name;        // the profile's description
    bool selected = true;
    Mark mark = Mark::None;
    // "AX1_PROF.I_1  name", then "  OK" or "  ERROR" once moved.
    QString text() const;
};

class ProfileTransfer {
public:
    // download: workspace to device; else device to workspace.
    explicit ProfileTransfer(bool download) : download_(download) {}
    bool download() const { return download_; }

    // Where a run shows its state; unset ones are skipped.
    std::function<void(int line)> lineChanged;
    std::function<void(const QString& text)> currentFile;   // "" when the run ends
    std::function<void(double percent)> progress;

    std::vector<ProfileTransferLine> lines;

    // Lists the profiles to move, every line selected and unmarked: for a
    // download those the workspace holds (axes below its axes number, names
    // from the workspace), for an upload those the device holds (axes below
    // the device's axes number, names from the device image).
    void list();
    // Moves the selected profiles in list order. A good download sets the
    // profile's bit in ProfilesInDevice; a good upload replaces the
    // workspace profile's points (an upload marks the workspace changed).
    // A failed profile keeps its side as it was and the run goes on; once
    // TransferStop is set no further profile is touched. True when every
    // profile went well and the run was not stopped.
    bool run();

private:
    bool moveOne(const ProfileTransferLine& line, const QString& tempFile);
    void setMark(int k, ProfileTransferLine::Mark mark);

    bool download_;
};

} // namespace korvane::axes
