#include "comm/tavlink_api.h"

#include <dlfcn.h>

namespace korvane::comm {

namespace {

struct Binding {
    const TavlinkApi* installed = nullptr;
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

// The handle stays open for the life of the process: the library's unload
// closes every CAN node, which must happen only at exit.
bool loadByName(TavlinkApi& api, QString& error)
{
    void* handle = dlopen("libTavlink32.so", RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
        error = QString::fromLocal8Bit(dlerror());
        return false;
    }
#define KORVANE_TAVLINK_BIND(name)                                                             \
    api.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                                         \
    if (!api.name) {                                                                                 \
        error = QStringLiteral("libTavlink32.so has no export " #name);                             \
        return false;                                                                                \
    }
    KORVANE_TAVLINK_FUNCTIONS(KORVANE_TAVLINK_BIND)
#undef KORVANE_TAVLINK_BIND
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
        b.ok = loadByName(b.loaded, b.error);
    }
    return b.ok ? &b.loaded : nullptr;
}

QString lastLoadError() { return binding().error; }

void installTavlink(const TavlinkApi* api) { binding().installed = api; }

} // namespace korvane::comm
