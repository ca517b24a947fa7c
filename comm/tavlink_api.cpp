#include "comm/tavlink_api.h"

#include "platform/user/library_loader.h"
#include "platform/user/system_directory.h"

#include <dlfcn.h>

namespace korvane::comm {

namespace {

struct Binding {
    const TavlinkApi* installed = nullptr;
    void* handle = nullptr;
    TavlinkApi loaded;
    bool tried = false;
    bool ok = false;
    QString error;
};

Binding& binding()
{
    static Binding instance;
    return instance;
}

// The installed library of the system directory, the one the start procedure
// loaded (a second load only takes another reference). The handle stays open
// for the life of the process: the library's unload closes every CAN node,
// which must happen only at exit.
bool loadByName(TavlinkApi& api, void*& loadedHandle, QString& error)
{
    const std::string path = (platform::systemDirectory() / "libTavlink32.so").string();
    void* handle = korvane_load_library(path.c_str());
    if (!handle) {
        error = QString::fromLocal8Bit(korvane_load_error());
        return false;
    }
#define KORVANE_TAVLINK_BIND(name)                                                             \
    api.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                                         \
    if (!api.name) {                                                                                 \
        error = QStringLiteral("libTavlink32.so has no export " #name);                             \
        korvane_free_library(handle);                                                                \
        return false;                                                                                \
    }
    KORVANE_TAVLINK_FUNCTIONS(KORVANE_TAVLINK_BIND)
#undef KORVANE_TAVLINK_BIND
    loadedHandle = handle;
    return true;
}

} // namespace

const TavlinkApi* tavlink()
{
    Binding& b = binding();
    if (b.installed)
        return b.installed;
    if (!b.tried) {
        b.tried = true;
        b.ok = loadByName(b.loaded, b.handle, b.error);
    }
    return b.ok ? &b.loaded : nullptr;
}

QString lastLoadError() { return binding().error; }

void unloadTavlink()
{
    Binding& b = binding();
    if (b.handle)
        korvane_free_library(b.handle);
    b.handle = nullptr;
    b.loaded = TavlinkApi{};
    b.tried = false;
    b.ok = false;
}

void installTavlink(const TavlinkApi* api) { binding().installed = api; }

} // namespace korvane::comm
