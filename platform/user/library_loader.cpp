/*
 * Turns a successful dlopen into a failed load when the library's constructor says no. The verdict
 * and the error text are kept per thread: korvane_report_attach, called inside dlopen, writes the
 * verdict, and korvane_load_library reads it once dlopen returns.
 */
#include "platform/user/library_loader.h"

#include <dlfcn.h>
#include <string>

namespace {

enum class Attach { NotReported, Accepted, Refused };

// Constructors run on the thread that calls dlopen.
thread_local Attach attachVerdict = Attach::NotReported;
thread_local std::string loadError;

} // namespace

extern "C" void korvane_report_attach(int accepted)
{
    attachVerdict = accepted ? Attach::Accepted : Attach::Refused;
}

extern "C" void* korvane_load_library(const char* path)
{
    loadError.clear();
    if (!path || !*path) {
        loadError = "no library named";
        return nullptr;
    }
    const Attach outer = attachVerdict; // a library may load another from its constructor
    attachVerdict = Attach::NotReported;
    void* handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    const Attach verdict = attachVerdict;
    // Gives the enclosing load its own verdict back, so that a refused inner library does not make
    // the outer one count as refused.
    attachVerdict = outer;
    if (!handle) {
        const char* reason = ::dlerror();
        loadError = reason ? reason : "cannot be loaded";
        return nullptr;
    }
    if (verdict == Attach::Refused) {
        ::dlclose(handle);
        loadError = std::string(path) + ": the library refused to load";
        return nullptr;
    }
    return handle;
}

extern "C" int korvane_free_library(void* handle)
{
    return handle ? ::dlclose(handle) : -1;
}

extern "C" const char* korvane_load_error(void)
{
    // The pointer is good until this thread's next load, which clears the string.
    return loadError.c_str();
}
