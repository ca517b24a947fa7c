#include "shell/startup/tavlink32_binding.h"

#include "platform/user/library_loader.h"
#include "platform/user/system_directory.h"

#include <dlfcn.h>

namespace korvane::shell {

namespace {

void* handle = nullptr;
Tavlink32Functions functions;

template <typename Function>
bool lookUp(Function& target, const char* name, std::string* error)
{
    target = reinterpret_cast<Function>(dlsym(handle, name));
    if (!target && error)
        *error = std::string("export missing: ") + name;
    return target != nullptr;
}

} // namespace

std::filesystem::path installedTavlink32()
{
    return platform::systemDirectory() / "libTavlink32.so";
}

bool loadTavlink32(const std::filesystem::path& path, std::string* error)
{
    if (handle)
        return true;
    // The library's load refuses when it cannot bind the driver.
    handle = korvane_load_library(path.c_str());
    if (!handle) {
        if (error)
            *error = korvane_load_error();
        return false;
    }
    Tavlink32Functions found;
    if (!lookUp(found.InpCANreg, "InpCANreg", error) || !lookUp(found.CloseAllCANnodes, "CloseAllCANnodes", error)) {
        korvane_free_library(handle);
        handle = nullptr;
        return false;
    }
    functions = found;
    return true;
}

const Tavlink32Functions* tavlink32()
{
    return handle ? &functions : nullptr;
}

void unloadTavlink32()
{
    if (handle)
        korvane_free_library(handle);
    handle = nullptr;
    functions = {};
}

} // namespace korvane::shell
