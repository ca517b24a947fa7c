/*
 * Lets the shell read point files and ask for the workspace's profiles through its service
 * interface, by an adapter that forwards to this namespace's functions.
 */
#include "axes/profile_files_install.h"

#include "axes/profile_masks.h"
#include "axes/profile_point_file.h"
#include "shell/core/neighbour_services.h"

#include <optional>

namespace korvane::axes {

namespace {

class ProfileFiles final : public shell::ProfileFileServices {
public:
    explicit ProfileFiles(const shell::ModelData& model) : model_(model) {}

    bool LoadProfileFile(const QString& path, ProfilePoints& points, QString* refused) override
    {
        return axes::LoadProfileFile(path, points, refused);
    }
    std::int32_t GetProfilesInWorkspace() override { return axes::GetProfilesInWorkspace(model_); }

private:
    // Held by reference, so the model must outlive the adapter.
    const shell::ModelData& model_;
};

} // namespace

void installProfileFiles(const shell::ModelData& model)
{
    // Static because the shell gets its bare address; emplace rebuilds the adapter in that same
    // storage.
    static std::optional<ProfileFiles> files;
    files.emplace(model);
    shell::installProfileFileServices(&*files);
}

} // namespace korvane::axes
