/*
 * Passes the shell's library calls on to the comm module, which holds the loaded library; a failed
 * load also hands its reason to callers that ask.
 */
#include "shell/startup/tavlink32_binding.h"

namespace korvane::shell {

std::filesystem::path installedTavlink32() { return comm::installedTavlink(); }

bool loadTavlink32(const std::filesystem::path& path, std::string* error)
{
    const bool loaded = comm::loadTavlink(path);
    if (!loaded && error)
        *error = comm::lastLoadError().toStdString();
    return loaded;
}

const comm::TavlinkApi* tavlink32() { return comm::loadedTavlink(); }

void unloadTavlink32() { comm::unloadTavlink(); }

} // namespace korvane::shell
