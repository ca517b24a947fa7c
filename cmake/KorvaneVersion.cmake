# Every binary we ship carries the project's version as a stamp in its own ELF
# section, so the installer check can read it from the file without loading it.
set(KORVANE_FILE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(KORVANE_VERSION_STAMP_SOURCE ${CMAKE_BINARY_DIR}/generated/korvane_version_stamp.c)
file(CONFIGURE OUTPUT ${KORVANE_VERSION_STAMP_SOURCE} CONTENT [=[
/* Generated: the file version stamp read by the installer check. */
__attribute__((used, section(".korvane_version")))
static const char korvane_version_stamp[] = "KORVANE-FILE-VERSION:@KORVANE_FILE_VERSION@";
]=] @ONLY)

function(korvane_stamp_version target)
  target_sources(${target} PRIVATE ${KORVANE_VERSION_STAMP_SOURCE})
endfunction()
