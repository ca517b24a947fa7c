// The installer check on temporary system and program folders: when it
// installs, what it copies, the messages of missing files, a refusing
// library and a failed copy.
#include "driver_files.h"
#include "shell_fixture.h"

#include "platform/kernel/nt_kernel.h"
#include "platform/kernel/service_manager.h"
#include "platform/user/file_version.h"
#include "program/program_parts.h"
#include "program/tavlink32_binding.h"
#include "shell/startup/installer_check.h"

#include <gtest/gtest.h>


using namespace korvane::shell;
using namespace korvane::program;
using korvane::test::ShellTest;
using korvane::test::writeShippedFiles;
using korvane::test::writeStampedCopy;
namespace fs = std::filesystem;

namespace {

// Stamps are patched in place, so these have the length of the build's version.
constexpr const char* kOlder = "1.4.09.0";
constexpr const char* kNewer = "1.4.11.0";

class InstallerCheckTest : public ShellTest {
protected:
    void TearDown() override
    {
        unloadTavlink32();
        ShellTest::TearDown();
    }
    fs::path program() const { return env.root() / "program"; }
    fs::path system() const { return env.systemDir(); }
    std::string versionOf(const fs::path& file) const
    {
        auto v = korvane::platform::readFileVersion(file);
        return v ? v->text() : "missing";
    }
    std::int16_t check() { return InstallCanDriver(program(), korvane::program::startOptions().installer); }
};

} // namespace

TEST_F(InstallerCheckTest, InstallsWhenTheLibraryIsMissingOldOrTheDriverIsMissingOrDiffers)
{
    struct Case {
        const char* library;   // installed library version, nullptr: missing
        const char* driver;    // installed driver version, nullptr: missing
        bool installs;
    };
    const Case cases[] = {
        {kNewer, KORVANE_FILE_VERSION, false},
        {KORVANE_FILE_VERSION, KORVANE_FILE_VERSION, false},
        {kOlder, KORVANE_FILE_VERSION, true},
        {nullptr, KORVANE_FILE_VERSION, true},
        {kNewer, nullptr, true},   // the newer library is replaced all the same
        {KORVANE_FILE_VERSION, nullptr, true},
        {kOlder, nullptr, true},
        {nullptr, nullptr, true},
        {KORVANE_FILE_VERSION, kOlder, true},   // a driver of another version is replaced
    };
    writeShippedFiles(program());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.library ? c.library : "-") << " " << (c.driver ? c.driver : "-"));
        fs::remove_all(system());
        if (c.library)
            writeStampedCopy(FAKE_TAVLINK32, system() / "libTavlink32.so", c.library);
        if (c.driver)
            writeStampedCopy(FAKE_TAVLINK32, system() / "drivers" / "TAVDR32.SYS", c.driver);
        unloadTavlink32();
        EXPECT_EQ(check(), -1);
        EXPECT_TRUE(script.messages().empty());
        EXPECT_EQ(tavlink32() != nullptr, c.installs);   // the check loads what it installed
        if (c.installs) {
            // The registry script is applied on a fresh system too, before any service exists.
            EXPECT_EQ(korvane::kernel::nt::registryQueryDword(
                          korvane::kernel::serviceRegistryPath("TAVDR32") + "\\Parameters", "BreakOnEntry"),
                      0u);
            EXPECT_EQ(versionOf(system() / "libTavlink32.so"), KORVANE_FILE_VERSION);
            EXPECT_EQ(versionOf(system() / "drivers" / "TAVDR32.SYS"), KORVANE_FILE_VERSION);
        } else {
            EXPECT_EQ(versionOf(system() / "libTavlink32.so"), c.library);
        }
        EXPECT_FALSE(fs::exists(system() / "libTavlink32.so.installing"));
    }
}

TEST_F(InstallerCheckTest, MissingShippedFilesEndTheCheck)
{
    // No driver folder at all: on the NT family the registry tool is looked for first.
    EXPECT_EQ(check(), 0);
    ASSERT_EQ(script.messages().size(), 1u);
    const auto nt = script.messages()[0];
    EXPECT_EQ(nt.title, "Tavlink32 Install error");
    EXPECT_EQ(nt.icon, MsgIcon::Critical);
    EXPECT_EQ(nt.text, QString::fromStdString("Not all driver files found for install!\r" +
                                              (program() / "driver" / "regini").string() + "\r" +
                                              (program() / "driver" / "TAVDR32.INI").string()));

    script.clear();
    env.setVariable("KORVANE_PLATFORM", "9x");
    EXPECT_EQ(check(), 0);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text,
              QString::fromStdString("Not all driver files found for install!\r" +
                                     (program() / "driver" / "libTavlink32.so").string() + "\r" +
                                     (program() / "driver" / "TAVDR32.VXD").string()));
    EXPECT_FALSE(fs::exists(system() / "libTavlink32.so"));
}

TEST_F(InstallerCheckTest, WindowsNineXUsesTheVxdWithoutRegistryTool)
{
    env.setVariable("KORVANE_PLATFORM", "9x");
    writeShippedFiles(program());
    fs::remove(program() / "driver" / "regini");
    EXPECT_EQ(check(), -1);
    EXPECT_EQ(versionOf(system() / "TAVDR32.VXD"), KORVANE_FILE_VERSION);
    EXPECT_FALSE(fs::exists(system() / "drivers"));
}

TEST_F(InstallerCheckTest, RefusingLibraryAndFailedCopyReturnZero)
{
    writeShippedFiles(program());
    // A stamped program cannot be loaded as a library.
    writeStampedCopy("/proc/self/exe", program() / "driver" / "libTavlink32.so", KORVANE_FILE_VERSION);
    EXPECT_EQ(check(), 0);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text, "Tavlink32 driver can not be installed because you haven't "
                                         "Administrator-rights!\rPlease restart with Administrator-rights");
    env.setVariable("KORVANE_PLATFORM", "9x");
    script.clear();
    fs::remove(system() / "libTavlink32.so");
    EXPECT_EQ(check(), 0);
    EXPECT_EQ(script.messages().at(0).text, "Undefined error! Install of Tavlink32 driver not correct!");

    env.setVariable("KORVANE_PLATFORM", "nt");
    writeShippedFiles(program());
    fs::remove_all(system());
    // A folder, not empty, where the library belongs: the copy cannot be
    // renamed into place, whatever the user's rights.
    korvane::test::writeTextFile(system() / "libTavlink32.so" / "occupied", "x");
    script.clear();
    EXPECT_EQ(check(), 0);
    EXPECT_TRUE(fs::is_directory(system() / "libTavlink32.so"));
    EXPECT_FALSE(fs::exists(system() / "libTavlink32.so.installing"));
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_TRUE(script.messages()[0].text.startsWith("Could not copy ")) << script.messages()[0].text;
    EXPECT_EQ(tavlink32(), nullptr);
}

TEST(InstallerRules, VersionsComparePartByPart)
{
    using korvane::platform::FileVersion;
    const FileVersion v1_4_1{1, 4, 1, 0};
    const FileVersion v1_10{1, 10, 0, 0};
    EXPECT_TRUE(installationNeeded(v1_4_1, v1_4_1, v1_10, v1_4_1));   // 1.4 is older than 1.10
    EXPECT_FALSE(installationNeeded(v1_10, v1_4_1, v1_4_1, v1_4_1));
    EXPECT_FALSE(installationNeeded(v1_4_1, v1_4_1, std::nullopt, std::nullopt));
    EXPECT_TRUE(installationNeeded(std::nullopt, v1_4_1, v1_4_1, v1_4_1));
    EXPECT_TRUE(installationNeeded(v1_4_1, std::nullopt, v1_4_1, v1_4_1));
}
