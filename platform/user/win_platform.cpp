/*
 * Maps $KORVANE_PLATFORM to a platform code, reading the variable at each call and ignoring letter
 * case.
 */
#include "win_platform.h"

#include <cstdlib>
#include <strings.h>

extern "C" int GetWinPlatform(void)
{
    const char* chosen = std::getenv("KORVANE_PLATFORM");
    if (chosen && ::strcasecmp(chosen, "9x") == 0)
        return KORVANE_PLATFORM_9X;
    if (chosen && ::strcasecmp(chosen, "nt5") == 0)
        return KORVANE_PLATFORM_NT5;
    return KORVANE_PLATFORM_NT;
}
