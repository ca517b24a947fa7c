/*
 * Checks that a TestEnvironment points HOME and the KORVANE variables at paths of its own for the
 * length of a scope, then restores the environment and removes its root, and that two alive at
 * once have different roots.
 */
#include "support/test_environment.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using korvane::test::TestEnvironment;

TEST(TestEnvironment, GivesPrivateFoldersAndRestoresTheEnvironment)
{
    const std::string homeBefore = std::getenv("HOME") ? std::getenv("HOME") : "";
    // After the scope only this pointer's being null or not is used, because a change to the
    // environment can invalidate the text behind it; the copy below keeps the text.
    const char* hardwareBefore = std::getenv("KORVANE_HARDWARE");
    const std::string hardwareBeforeText = hardwareBefore ? hardwareBefore : "";
    fs::path root;
    {
        TestEnvironment env;
        root = env.root();
        EXPECT_EQ(std::getenv("HOME"), env.home().string());
        EXPECT_EQ(std::getenv("KORVANE_SYSTEM_DIR"), env.systemDir().string());
        EXPECT_EQ(std::getenv("KORVANE_HARDWARE"), nullptr);
        EXPECT_TRUE(fs::is_directory(env.systemDir()));
        env.writeHardwareDescription("[LPT1]\nBase=0x378\n");
        EXPECT_EQ(std::getenv("KORVANE_HARDWARE"), env.hardwareFile().string());
        EXPECT_EQ(korvane::test::readTextFile(env.hardwareFile()), "[LPT1]\nBase=0x378\n");
    }
    EXPECT_FALSE(fs::exists(root));
    EXPECT_EQ(std::getenv("HOME") ? std::getenv("HOME") : "", homeBefore);
    EXPECT_EQ(std::getenv("KORVANE_HARDWARE") != nullptr, hardwareBefore != nullptr);
    EXPECT_EQ(std::getenv("KORVANE_HARDWARE") ? std::getenv("KORVANE_HARDWARE") : "", hardwareBeforeText);
}

TEST(TestEnvironment, TwoEnvironmentsNeverShareAFolder)
{
    TestEnvironment a;
    TestEnvironment b;
    EXPECT_NE(a.root(), b.root());
}
