#include "support/test_environment.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using korvane::test::TestEnvironment;

TEST(TestEnvironment, GivesPrivateFoldersAndRestoresTheEnvironment)
{
    const std::string homeBefore = std::getenv("HOME") ? std::getenv("HOME") : "";
    fs::path root;
    {
        TestEnvironment env;
        root = env.root();
        EXPECT_EQ(std::getenv("HOME"), env.home().string());
        EXPECT_EQ(std::getenv("KORVANE_SYSTEM_DIR"), env.systemDir().string());
        EXPECT_EQ(std::getenv("KORVANE_HARDWARE"), env.hardwareFile().string());
        EXPECT_TRUE(fs::is_directory(env.systemDir()));
        env.writeHardwareDescription("[LPT1]\nBase=0x378\n");
        EXPECT_EQ(korvane::test::readTextFile(env.hardwareFile()), "[LPT1]\nBase=0x378\n");
    }
    EXPECT_FALSE(fs::exists(root));
    EXPECT_EQ(std::getenv("HOME") ? std::getenv("HOME") : "", homeBefore);
}

TEST(TestEnvironment, TwoEnvironmentsNeverShareAFolder)
{
    TestEnvironment a;
    TestEnvironment b;
    EXPECT_NE(a.root(), b.root());
}
