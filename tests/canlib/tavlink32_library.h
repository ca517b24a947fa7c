/*
 * Loads the shared library on construction and fills one typed function pointer per export, so
 * tests call through the object as they would call the functions. A single name list drives both
 * the pointer members and their lookup, which keeps the two in step. Check loaded() before the
 * first call; once unload() has run, the pointers must not be used.
 */
#pragma once
// The shipped libTavlink32.so, loaded the way the program loads it, with its
// exports resolved by name. Unloading it (destruction) runs its detach.

#include "canlib/Tavlink32.h"
#include "platform/user/library_loader.h"

#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace korvane::canlib::test {

// A function added here needs a declaration in Tavlink32.h, since its pointer type is taken from
// there.
#define TAVLINK32_EXPORTS(X)                                                                                    \
    X(InstallCANinterrupt) X(DeinstallCANinterrupt) X(RestartCANnode) X(OpenCANnode) X(CloseCANnode)           \
    X(CloseAllCANnodes) X(TestCANnode) X(OpenCANobj) X(CloseCANobj) X(TestCANobj) X(SetCANobjID) X(GetCANobj) \
    X(PutCANobj) X(RqstCANobj) X(StatusCANnode) X(StatusCANobj) X(PutCANmask) X(GetCANmask)                    \
    X(TimeoutCANnode) X(TimeoutCANobj) X(ClearCANfifo) X(LevelCANfifo) X(GetCANmsg) X(GetCANmsgTm)             \
    X(PutCANmsg) X(CancelCANmsg) X(InpCANreg) X(OutCANreg) X(ResetCAN) X(ReadCANStruct) X(CopyCANStruct) X(OpenSDOchannel)    \
    X(CloseSDOchannel) X(StatusSDOchannel) X(SDOclientHandler) X(SDOabortHandler) X(SDOserverHandler)

class Tavlink32Library {
public:
    static std::filesystem::path shipped() { return std::filesystem::path(KORVANE_SHIPPED_DIR) / "libTavlink32.so"; }

    Tavlink32Library() : handle_(korvane_load_library(shipped().c_str()))
    {
        if (!handle_) {
            error = korvane_load_error();
            return;
        }
// ::name is the global declaration, while plain name is the member. An export that is not found
// leaves its pointer null without setting error.
#define TAVLINK32_RESOLVE(name) name = reinterpret_cast<decltype(&::name)>(::dlsym(handle_, #name));
        TAVLINK32_EXPORTS(TAVLINK32_RESOLVE)
#undef TAVLINK32_RESOLVE
    }
    ~Tavlink32Library() { unload(); }
    Tavlink32Library(const Tavlink32Library&) = delete;
    Tavlink32Library& operator=(const Tavlink32Library&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    void unload()
    {
        // Clearing the handle afterwards lets a test unload early and the destructor run again
        // without a second release.
        if (handle_)
            korvane_free_library(handle_);
        handle_ = nullptr;
    }

    std::string error;
#define TAVLINK32_POINTER(name) decltype(&::name) name = nullptr;
    TAVLINK32_EXPORTS(TAVLINK32_POINTER)
#undef TAVLINK32_POINTER

private:
    void* handle_;
};

} // namespace korvane::canlib::test
