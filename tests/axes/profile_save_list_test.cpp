/*
 * Lists the profiles held in the workspace and saves them as point files into a folder. The list
 * is built on the program-wide model and shared state, and fill takes both over, so it runs before
 * lines are read or saved and again after the state changes.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <tuple>

#include "axes/profile_points.h"
#include "axes/profile_save_list.h"
#include "shell/core/program_state.h"
#include "support/file_bytes.h"
#include "support/test_environment.h"

namespace korvane::axes {
namespace {

// The model outlives a single test, so it is reset before and after each one; otherwise profiles
// and masks would leak into the next.
class ProfileSaveListTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        shell::resetProgramState();
        folder = QString::fromStdString((env.root() / "work").string());
        ASSERT_TRUE(QDir().mkpath(folder));
        shell::model().WorkspaceModul.AxesNum = 2;
        // Each tuple is axis, profile and number of points. The third lies on axis index 2 while
        // AxesNum is 2, so it exists in the model but must not be listed.
        for (auto [axis, profile, points] : {std::tuple{0, 1, 2}, std::tuple{1, 3, 1}, std::tuple{2, 0, 3}}) {
            ProfilePoints& p = shell::model().WorkspaceAxes[axis].Profile[profile].Points;
            p.renew(points + 1);
            p[0].Torque = static_cast<std::int16_t>(100 + axis);
        }
        shell::model().WorkspaceAxes[1].Profile[3].Name = "second";
    }
    void TearDown() override { shell::resetProgramState(); }

    QString folder;
};

TEST_F(ProfileSaveListTest, ListsTheWorkspaceProfilesOfItsAxes)
{
    ProfileSaveList list{shell::model(), shell::shared()};
    shell::shared().ProfilesInDevice = 0x100;
    list.fill();
    ASSERT_EQ(list.lines.size(), 2u) << "axis 3 is beyond the workspace's axes";
    EXPECT_EQ(list.lines[1].text(), "AX2_PROF.I_4  second");
    // Each axis takes four bits, so the bit is 4 * axis + profile: 1, 7 and 8 for the three
    // profiles, or 0x2, 0x80 and 0x100.
    EXPECT_EQ(list.ProfilesInMem, 0x2 | 0x80 | 0x100) << "the mask counts every axis";
    EXPECT_EQ(list.ProfilesInDevice, 0x100);
    EXPECT_TRUE(list.saveOffered());

    // The first two rows each lack one condition, a nonzero DeviceProfile or a nonempty device
    // mask; the last has both.
    struct Case {
        std::int32_t deviceProfile;
        std::int32_t inDevice;
        bool offered;
    } const cases[] = {{0, 0x100, false}, {100, 0, false}, {101, 0x100, true}};
    for (const Case& c : cases) {
        shell::shared().DeviceProfile = c.deviceProfile;
        shell::shared().ProfilesInDevice = c.inDevice;
        list.fill();
        EXPECT_EQ(list.uploadOffered(), c.offered) << c.deviceProfile << ' ' << c.inDevice;
    }
}

TEST_F(ProfileSaveListTest, SavesSelectedOrAllAndReportsFailures)
{
    ProfileSaveList list{shell::model(), shell::shared()};
    list.fill();
    list.lines[0].selected = false;
    // With false only selected lines are saved, and lines start out selected. The file has 24
    // bytes: a header and one point, 12 each.
    EXPECT_TRUE(list.save(folder, false).isEmpty());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"AX2_PROF.I_4"});
    EXPECT_EQ(QFile(folder + "/AX2_PROF.I_4").size(), 24);

    EXPECT_TRUE(list.save(folder, true).isEmpty());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"AX1_PROF.I_2", "AX2_PROF.I_4"}));
    EXPECT_EQ(QFile(folder + "/AX1_PROF.I_2").size(), 36);

    // A failure does not end the run: both lines are tried and each gives its own message, in line
    // order.
    const QStringList failures = list.save(folder + "/missing", true);
    ASSERT_EQ(failures.size(), 2);
    EXPECT_TRUE(failures[0].contains("AX1_PROF.I_2")) << failures[0].toStdString();
}

} // namespace
} // namespace korvane::axes
