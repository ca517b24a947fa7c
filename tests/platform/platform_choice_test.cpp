/*
 * Checks two choices read from the environment at each call: the Windows family to report and the
 * folder used as the system directory.
 */
#include "platform/user/system_directory.h"
#include "platform/user/win_platform.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>

using namespace korvane::platform;

namespace {

class PlatformChoiceTest : public korvane::test::IsolatedTest {};

TEST_F(PlatformChoiceTest, WindowsFamilyFromTheEnvironment)
{
    // Letter case is ignored but the whole value must match: "Nt5" gives 4, while "9x " with its
    // trailing blank falls back to 2, like the empty value.
    const struct {
        const char* value;
        int platform;
    } cases[] = {
        {"9x", 1}, {"9X", 1}, {"nt", 2}, {"NT", 2}, {"nt5", 4}, {"Nt5", 4},
        {"", 2}, {"xp", 2}, {"nt4", 2}, {"9x ", 2},
    };
    for (const auto& c : cases) {
        env.setVariable("KORVANE_PLATFORM", c.value);
        EXPECT_EQ(GetWinPlatform(), c.platform) << '"' << c.value << '"';
    }
    ::unsetenv("KORVANE_PLATFORM");
    EXPECT_EQ(GetWinPlatform(), KORVANE_PLATFORM_NT);
}

TEST_F(PlatformChoiceTest, SystemDirectoryFromTheEnvironmentElseBelowHome)
{
    EXPECT_EQ(systemDirectory(), env.systemDir());
    env.setVariable("KORVANE_SYSTEM_DIR", "/opt/korvane/system");
    EXPECT_EQ(systemDirectory(), "/opt/korvane/system");
    env.setVariable("KORVANE_SYSTEM_DIR", "");
    // An empty variable counts as unset, so the folder below home is used.
    EXPECT_EQ(systemDirectory(), env.home() / ".local/share/korvane/system");
}

} // namespace
