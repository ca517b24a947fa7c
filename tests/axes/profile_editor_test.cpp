/*
 * Drives a ProfileEditor on the program's global model: points are placed in the workspace,
 * actualize checks them and fills the grid, edits change grid cells, and commitRows carries the
 * rows back into the points and checks them again. That second check can reverse the points or
 * turn the direction, after which the rows are rebuilt and a row number may stand for another
 * point. Most assertions therefore compare grid and stored points together. The model is shared by
 * all tests, so it is reset before and after each one.
 */
#include <gtest/gtest.h>

#include <array>

#include "axes/profile_editor.h"
#include "axes/profile_units.h"
#include "profile_test_points.h"
#include "shell/core/program_state.h"

namespace korvane::axes {
namespace {

using test::profileOf;

// The editor is a member and so is constructed before SetUp runs; its selection is set only after
// the reset.
class ProfileEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell::resetProgramState();
        editor.SelectedAxis = 1;
        editor.SelectedProf = 2;
    }
    void TearDown() override { shell::resetProgramState(); }
    // The indices repeat SelectedAxis 1 and SelectedProf 2 from SetUp and have to change together
    // with them.
    ProfilePoints& shown() { return shell::model().WorkspaceAxes[1].Profile[2].Points; }

    ProfileEditor editor{shell::model(), shell::shared()};
};

TEST_F(ProfileEditorTest, ActualizeListsABackwardProfileFromItsLastPoint)
{
    shown() = profileOf(0, 40, {{0, 30}, {100, 20}, {200, 10}});
    const auto outcome = editor.actualize();
    EXPECT_TRUE(editor.ProfBackward);
    EXPECT_TRUE(editor.ProfileValid);
    EXPECT_FALSE(outcome.rowsRebuilt);
    EXPECT_EQ(shown()[0].Velocity, -40);
    // Row 0 and three points make four rows; the spare has none. With last index 4, row 1 shows
    // point 3, whose time is 10.
    ASSERT_EQ(editor.grid.rowCount(), 4);
    EXPECT_EQ(editor.grid.cellText(1, 5), "10") << "row 1 shows point n - 1";
}

TEST_F(ProfileEditorTest, KsOfMinus32768FillsTheTab)
{
    shown() = profileOf(300, -32768, {{0, 0}, {100, 10}, {200, 20}});
    editor.actualize();
    EXPECT_FALSE(editor.ProfBackward);
    EXPECT_TRUE(editor.ProfileValid);
    EXPECT_EQ(editor.grid.rowCount(), 4);
    EXPECT_EQ(shown()[0].Velocity, 32767);
}

TEST_F(ProfileEditorTest, MarkFollowsTheChecks)
{
    shown() = profileOf(50, 0, {{0, 0}, {100, 10}, {200, 20}});
    auto outcome = editor.actualize();
    EXPECT_FALSE(editor.ProfileValid);
    // Running forward, the end position 50 must not be below the last point but one, which is at
    // 100, so row 2 is marked in the position column.
    EXPECT_EQ(editor.MarkedCell, (GridCell{2, 1}));
    EXPECT_EQ(outcome.cleared, GridCell{});

    editor.grid.paste("25", 2, 5);   // a time error instead of the end position
    // Raising the end position removes the first error, which would otherwise be marked ahead of
    // the time error. The times are now 0, 25, 20, so point 3 is the one that falls back.
    shown()[0].Position = 500;
    outcome = editor.commitRows();
    EXPECT_EQ(outcome.cleared, (GridCell{2, 1}));
    EXPECT_EQ(editor.MarkedCell, (GridCell{3, 5})) << "forward: the first time below its predecessor";

    editor.grid.paste("15", 2, 5);
    outcome = editor.commitRows();
    EXPECT_TRUE(editor.ProfileValid);
    EXPECT_EQ(outcome.cleared, (GridCell{3, 5}));
    EXPECT_EQ(editor.MarkedCell, GridCell{});

    // With all three point rows gone only header and spare remain, so there is nothing to check
    // and the profile counts as not valid.
    editor.grid.deleteRows(1, 3);
    outcome = editor.commitRows();
    EXPECT_FALSE(outcome.result.checked);
    EXPECT_FALSE(editor.ProfileValid);
    EXPECT_EQ(lastIndex(shown()), 1);
}

TEST_F(ProfileEditorTest, RowsFollowAReorder)
{
    shown() = profileOf(0, 5, {});
    editor.actualize();
    // Tab-separated text fills columns 1 to 5 from row 1 on, with the position first and the time
    // last. Positions fall while times rise, so the check reverses the points and the direction
    // becomes backward.
    editor.grid.fillIn("360\t\t\t\t0\r\n180\t\t\t\t10\r\n90\t\t\t\t20\r\n", 1, 1);
    const auto outcome = editor.commitRows();
    EXPECT_TRUE(outcome.result.reordered);
    EXPECT_TRUE(outcome.rowsRebuilt);
    EXPECT_TRUE(editor.ProfBackward) << "reversed, the times fall";
    EXPECT_TRUE(editor.ProfileValid);
    // The 90 degrees typed last are now point 1: 90 / 360 * 65536 = 16384.
    EXPECT_EQ(shown()[1].Position, 16384);
    for (int row = 1; row < editor.grid.rowCount(); ++row)
        EXPECT_EQ(editor.grid.cellText(row, 1),
                  shownProfileValue(shown()[pointOfRow(row, lastIndex(shown()), editor.ProfBackward)].Position,
                                    PositionColumn, 0))
            << "row " << row;
    // Row 1 shows point n - 1 again: an edit of it lands on that point.
    EXPECT_EQ(editor.grid.cellText(1, 1), "360.000");
    // The last index is 4 and the profile runs backward, so row 1 is point 3. Without the rebuild
    // the edit would land on point 1, which is checked to be still 0.
    editor.grid.paste("7", 1, 2);
    editor.commitRows();
    EXPECT_EQ(shown()[3].Velocity, 7);
    EXPECT_EQ(shown()[1].Velocity, 0);
}

// A cell edit whose check lists the points in another order tells where the
// edited value is listed now; an edit that leaves the order tells nothing.
TEST_F(ProfileEditorTest, AnEditedCellIsFoundAfterTheRowsAreRebuilt)
{
    // Positions in degrees of 65536 per turn.
    struct Case {
        const char* what;
        std::array<test::PositionTime, 3> points;
        GridCell edited;
        QString text;
        GridCell after;   // row 0: the rows kept their order
    };
    // In the first row all times are 0, which counts as backward, so row 3 shows point 1. Typing
    // 180 there puts it above point 3, and the points are reversed. The value becomes point 3, and
    // since the direction is still backward, row 4 - 3 = 1 shows it.
    const Case cases[] = {
        {"the last row's position above the first's: reversed", {{{0, 0}, {16384, 0}, {0, 0}}}, {3, 1}, "180", {1, 1}},
        {"a time that turns the direction", {{{0, 0}, {16384, 100}, {32768, 0}}}, {1, 5}, "200", {3, 5}},
        {"reversed and turned", {{{0, 0}, {16384, 100}, {32768, 200}}}, {1, 1}, "360", {1, 1}},
        {"the order kept", {{{0, 0}, {16384, 100}, {32768, 200}}}, {2, 1}, "100", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown() = profileOf(0, 0, {c.points[0], c.points[1], c.points[2]});
        editor.actualize();
        editor.grid.setCellText(c.edited.row, c.edited.column, c.text);
        const auto outcome = editor.commitRows(c.edited);
        EXPECT_EQ(outcome.edited, c.after);
        if (c.after.row > 0) {
            // Compared as numbers because the grid formats what it rebuilds: a typed 360 is shown
            // as 360.000.
            EXPECT_EQ(editor.grid.cellText(c.after.row, c.after.column).toDouble(), c.text.toDouble());
        }
    }
}

TEST_F(ProfileEditorTest, CutKeepsTheStoredValuesOfOtherRows)
{
    shown() = profileOf(1000, 0, {{0, 0}, {100, 10}, {200, 20}});
    shown()[0].Torque = 150;
    // Set on the last point, which moves from index 3 to 2 when row 1 is cut. Its stored torque
    // has to move with it exactly.
    shown()[3].Torque = 2000;
    editor.actualize();
    editor.grid.cutRows(1, 1);
    editor.commitRows();
    ASSERT_EQ(lastIndex(shown()), 3);
    EXPECT_EQ(shown()[2].Torque, 2000);
}

TEST_F(ProfileEditorTest, ListEntriesAndButtons)
{
    shell::model().WorkspaceAxes[1].Profile[0].Name = "cam";
    // A last index of 2 leaves room for one point and counts as existing; 1 is only header and
    // spare and does not.
    shell::model().WorkspaceAxes[1].Profile[0].Points.renew(2);
    shell::model().WorkspaceAxes[1].Profile[1].Points.renew(1);
    EXPECT_EQ(editor.listEntry(0), "Profile 0 cam (exist in mem)");
    EXPECT_EQ(editor.listEntry(1), "Profile 1  (not in mem)");

    shown() = profileOf(200, 0, {{0, 0}, {100, 10}});
    editor.actualize();
    // Stands for a connected device that handles profiles. Download and upload both need it, but
    // upload also needs a profile on the device, and none is recorded there.
    shell::shared().DeviceProfile = 100;
    const ProfileButtonStates states = editor.buttonStates();
    EXPECT_TRUE(states.download);
    EXPECT_FALSE(states.upload) << "the device holds nothing";
    EXPECT_TRUE(states.save);
}

} // namespace
} // namespace korvane::axes
