#ifndef KORVANE_PLATFORM_USER_WIN_PLATFORM_H
#define KORVANE_PLATFORM_USER_WIN_PLATFORM_H
/*
 * The Windows family the system behaves as. The driver binding and the
 * installer check follow the family they were written for; here the family is
 * chosen by $KORVANE_PLATFORM: "9x", "nt" or "nt5" (any case). Unset, empty or
 * any other value counts as "nt", as every unknown platform did.
 */

#ifdef __cplusplus
extern "C" {
#endif

enum {
    KORVANE_PLATFORM_9X = 1,
    KORVANE_PLATFORM_NT = 2,
    KORVANE_PLATFORM_NT5 = 4
};

/* 1 = Windows 9x, 2 = Windows NT (and every other case), 4 = Windows NT 5.x. */
int GetWinPlatform(void);

#ifdef __cplusplus
}
#endif

#endif
