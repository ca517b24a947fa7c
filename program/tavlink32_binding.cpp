/*
 * Wraps the communication's CAN library loader for the start procedure and turns its load error
 * into a std::string.
 */
#include "program/tavlink32_binding.h"

namespace korvane::program {

bool loadTavlink32(const std::filesystem::path& path, std::string* error)
{
    const bool loaded = comm::loadTavlink(path);
    if (!loaded && error)
        *error = comm::lastLoadError().toStdString();
    return loaded;
}

bool startTavlink32(const std::filesystem::path& path)
{
    if (!loadTavlink32(path))
        return false;
    // Only after a successful load, because tavlink32() is null until then.
    tavlink32()->InpCANreg(0);
    return true;
}

const comm::TavlinkApi* tavlink32() { return comm::loadedTavlink(); }

void unloadTavlink32() { comm::unloadTavlink(); }

} // namespace korvane::program
