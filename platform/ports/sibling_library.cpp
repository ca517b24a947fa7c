#include "platform/ports/sibling_library.h"

#include <dlfcn.h>

#include <filesystem>

namespace korvane::ports {

void* loadSiblingLibrary(const std::string& fileName, std::string* error)
{
    // Our own folder, found from an address inside this library: a plain
    // name would depend on whose search path the loader applies.
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&loadSiblingLibrary), &self) && self.dli_fname) {
        const auto beside = std::filesystem::path(self.dli_fname).parent_path() / fileName;
        if (void* handle = dlopen(beside.c_str(), RTLD_NOW | RTLD_GLOBAL))
            return handle;
    }
    void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!handle && error)
        *error = dlerror();
    return handle;
}

} // namespace korvane::ports
