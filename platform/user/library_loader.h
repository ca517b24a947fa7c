#ifndef KORVANE_PLATFORM_USER_LIBRARY_LOADER_H
#define KORVANE_PLATFORM_USER_LIBRARY_LOADER_H
/*
 * Loading a library whose load-time routine may refuse the load, as a Windows
 * library's attach routine can. A constructor cannot make dlopen fail, so the
 * library's constructor reports its verdict with korvane_report_attach and
 * korvane_load_library undoes a refused load: the library is closed again
 * (its destructors run) and the load fails.
 *
 * A library that reports nothing has accepted; so has one that was already
 * loaded (its constructor does not run again).
 */

#ifdef __cplusplus
extern "C" {
#endif

/* Called by a library's constructor: non-zero = loaded, 0 = refused. */
void korvane_report_attach(int accepted);

/* dlopen with the attach verdict: the handle, or null when the file cannot be
 * loaded or its attach refused. The reason is then korvane_load_error(). */
void* korvane_load_library(const char* path);
/* dlclose. */
int korvane_free_library(void* handle);
/* Why the last korvane_load_library of this thread failed ("" after success). */
const char* korvane_load_error(void);

#ifdef __cplusplus
}
#endif

#endif
