/*
 * Checks the rule that turns one set of inputs into the enabled states of the profile buttons and
 * header fields. Each table row goes through profileButtonStates, and the seven resulting flags
 * are compared one at a time, so a failure names both the flag and the situation. The rows share
 * no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "axes/profile_buttons.h"

namespace korvane::axes {
namespace {

TEST(ProfileButtons, TableOfStates)
{
    // Inputs and expected states are filled by position, so a member inserted or moved in either
    // struct shifts the meaning of the rows below.
    struct Case {
        const char* what;
        ProfileButtonInputs in;
        ProfileButtonStates expected;
    } const cases[] = {
        {"nothing anywhere", {0, 0, 0, false, 0}, {false, false, false, false, false, false, false}},
        {"no device: no transfer whatever the masks", {0, 1, 1, true, 3},
         {false, false, true, true, true, true, true}},
        {"device with profiles, shown profile valid", {100, 1, 2, true, 3},
         {true, true, true, true, true, true, true}},
        {"invalid profile", {101, 1, 2, false, 3}, {true, false, false, false, true, false, true}},
        {"header only disables the profile's commands", {100, 1, 2, true, 0},
         {true, false, false, false, false, true, false}},
        {"header and spare", {100, 0, 0, true, 1}, {false, false, true, true, true, false, true}},
    };
    for (const Case& c : cases) {
        const ProfileButtonStates s = profileButtonStates(c.in);
        EXPECT_EQ(s.upload, c.expected.upload) << c.what;
        EXPECT_EQ(s.download, c.expected.download) << c.what;
        EXPECT_EQ(s.save, c.expected.save) << c.what;
        EXPECT_EQ(s.graph, c.expected.graph) << c.what;
        EXPECT_EQ(s.remove, c.expected.remove) << c.what;
        EXPECT_EQ(s.saveMulti, c.expected.saveMulti) << c.what;
        EXPECT_EQ(s.headerFields, c.expected.headerFields) << c.what;
    }
}

} // namespace
} // namespace korvane::axes
