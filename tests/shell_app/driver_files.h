#pragma once
// Shipped and installed driver files with chosen version stamps, made from
// stamped binaries of the build.

#include <filesystem>
#include <string>

namespace korvane::test {

// A copy of `stampedFile` at `target` whose version stamp reads `version`
// (same length as the build's version, e.g. "1.4.09.0").
void writeStampedCopy(const std::filesystem::path& stampedFile, const std::filesystem::path& target,
                      const std::string& version);

// The program folder with the shipped files of both families in driver/:
// the library (a working stand-in library), both drivers, the registry tool
// and its script.
void writeShippedFiles(const std::filesystem::path& programDir, const std::string& version = KORVANE_FILE_VERSION);

} // namespace korvane::test
