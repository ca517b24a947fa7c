/*
 * Builds driver files for the start and installer tests by patching the version text inside a
 * binary of the build. The shipped set uses the same binary for the library and both drivers, so
 * only the library is ever usable as code, while the drivers serve for their stamps.
 */
#include "driver_files.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace korvane::test {

void writeStampedCopy(const std::filesystem::path& stampedFile, const std::filesystem::path& target,
                      const std::string& version)
{
    std::ifstream in(stampedFile, std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string stamp = std::string("KORVANE-FILE-VERSION:") + KORVANE_FILE_VERSION;
    const auto at = image.find(stamp);
    ASSERT_NE(at, std::string::npos) << stampedFile;
    // An equal length keeps every later byte of the binary at its offset, so the patched library
    // can still be loaded.
    ASSERT_EQ(version.size(), std::string(KORVANE_FILE_VERSION).size());
    // The version is the tail of the stamp. With the 21 characters of the prefix and an 8
    // character version the stamp has 29, and the replacement starts at 29 - 8 = 21 behind its
    // beginning.
    image.replace(at + stamp.size() - version.size(), version.size(), version);
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << image;
}

void writeShippedFiles(const std::filesystem::path& programDir, const std::string& version)
{
    const auto driver = programDir / "driver";
    writeStampedCopy(FAKE_TAVLINK32, driver / "libTavlink32.so", version);
    writeStampedCopy(FAKE_TAVLINK32, driver / "TAVDR32.SYS", version);
    writeStampedCopy(FAKE_TAVLINK32, driver / "TAVDR32.VXD", version);
    std::filesystem::copy_file(REGINI, driver / "regini", std::filesystem::copy_options::overwrite_existing);
    writeTextFile(driver / "TAVDR32.INI", "[TAVDR32\\Parameters]\nBreakOnEntry=0\n");
}

} // namespace korvane::test
