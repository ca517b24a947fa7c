#include "axes/profile_files_install.h"

#include "axes/profile_masks.h"
#include "axes/profile_point_file.h"
#include "shell/core/neighbour_services.h"

namespace korvane::axes {

namespace {

class ProfileFiles final : public shell::ProfileFileServices {
public:
    bool LoadProfileFile(const QString& path, ProfilePoints& points, QString* refused) override
    {
        return axes::LoadProfileFile(path, points, refused);
    }
    std::int32_t GetProfilesInWorkspace() override { return axes::GetProfilesInWorkspace(); }
};

} // namespace

void installProfileFiles()
{
    static ProfileFiles files;
    shell::installProfileFileServices(&files);
}

} // namespace korvane::axes
