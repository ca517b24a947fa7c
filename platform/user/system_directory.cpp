/*
 * Picks the system directory from $KORVANE_SYSTEM_DIR, else below the home folder, for which $HOME
 * goes ahead of the user database.
 */
#include "system_directory.h"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

namespace korvane::platform {

std::filesystem::path systemDirectory()
{
    if (const char* configured = std::getenv("KORVANE_SYSTEM_DIR"); configured && *configured)
        return configured;
    std::filesystem::path home;
    // An empty HOME is passed over, since it would give a relative path.
    if (const char* fromEnvironment = std::getenv("HOME"); fromEnvironment && *fromEnvironment)
        home = fromEnvironment;
    else if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && *user->pw_dir)
        home = user->pw_dir;
    else
        return {};
    return home / ".local" / "share" / "korvane" / "system";
}

} // namespace korvane::platform
