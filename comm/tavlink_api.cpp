/*
 * Binds the CAN library's exports at run time into one process-wide table. tavlink() prefers an
 * installed table, otherwise loads the system library at the first use and returns null if that
 * failed, so its result needs a null check. The state behind all of this is the single Binding.
 */
#include "comm/tavlink_api.h"

#include "platform/user/library_loader.h"
#include "platform/user/system_directory.h"

#include <dlfcn.h>

namespace korvane::comm {

namespace {

// tried stops tavlink() from repeating a failed load at each call; a direct loadTavlink() still
// tries again until ok is set.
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

// The handle stays open for the life of the process: the library's unload
// closes every CAN node, which must happen only at exit.
bool loadFrom(const std::filesystem::path& library, TavlinkApi& api, void*& loadedHandle, QString& error)
{
    void* handle = korvane_load_library(library.c_str());
    if (!handle) {
        error = QString::fromLocal8Bit(korvane_load_error());
        return false;
    }
// One missing export closes the library and fails the load. The table may then be partly filled,
// which stays hidden because ok remains false.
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

std::filesystem::path installedTavlink()
{
    return platform::systemDirectory() / "libTavlink32.so";
}

bool loadTavlink(const std::filesystem::path& library)
{
    Binding& b = binding();
    if (!b.ok) {
        b.tried = true;
        b.ok = loadFrom(library, b.loaded, b.handle, b.error);
    }
    return b.ok;
}

const TavlinkApi* loadedTavlink()
{
    const Binding& b = binding();
    return b.ok ? &b.loaded : nullptr;
}

const TavlinkApi* tavlink()
{
    Binding& b = binding();
    if (b.installed)
        return b.installed;
    if (!b.tried)
        loadTavlink(installedTavlink());
    return loadedTavlink();
}

QString lastLoadError() { return binding().error; }

// Pointers handed out earlier still point at the static table, whose entries are null from here
// on, so the table has to be fetched again. An installed table stays in force.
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

// Keeps the pointer, not a copy: the table must outlive its use.
void installTavlink(const TavlinkApi* api) { binding().installed = api; }

} // namespace korvane::comm
