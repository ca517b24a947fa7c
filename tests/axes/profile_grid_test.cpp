/*
 * Fills a grid of text cells from a point array, edits it the way a user would, writes it back and
 * checks the array. Row 0 is the title row, column 0 the row number, and columns 1 to 5 are
 * Position, Velocity, Acceleration, Torque and Time. Edits change only the grid until writeBack
 * carries them into the points. The rule behind many of the checks is that a cell nobody wrote
 * keeps its stored number instead of being read again from its rounded text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "axes/profile_grid.h"

namespace korvane::axes {
namespace {

// Three points whose torques do not survive a trip through their shown text
// with a torque scale of 15.0 Nm: 2000 shows as 0.916 (read back 2001), 3 as
// 0.001 (read back 2).
ProfilePoints threePoints()
{
    // The argument is the highest index, not the number of elements: 4 gives a header at 0, three
    // points at 1 to 3 and the spare at 4.
    ProfilePoints points;
    points.renew(4);
    points[0] = {500, 4, 0, 150, 0};
    points[1] = {0, 10, 1, 3, 0};
    points[2] = {65536, 20, 2, 2000, 10};
    points[3] = {131072, 30, 3, -7, 20};
    points[4] = {99, 99, 99, 99, 99};   // spare
    return points;
}

// Leaves out the header and the spare, so an array whose last index is 0 or 1 gives an empty list.
std::vector<ProfilePoint> pointsOf(const ProfilePoints& points)
{
    std::vector<ProfilePoint> list;
    for (int i = 1; i < lastIndex(points); ++i)
        list.push_back(points[i]);
    return list;
}

TEST(ProfileGrid, RowCommandsChangeOnlyTheRowsTheyName)
{
    const ProfilePoints start = threePoints();
    const ProfilePoint p1 = start[1], p2 = start[2], p3 = start[3];
    // Only Velocity differs from p2. Its Torque must still be 2000; 2001 would mean that the paste
    // had re-read the whole row from its shown text.
    ProfilePoint p2Velocity7 = p2;
    p2Velocity7.Velocity = 7;
    // One turn of 360° is 65536 counts, so the text "1" becomes 65536 / 360 = 182. Columns the
    // text does not reach stay zero in an inserted row.
    const ProfilePoint pasted{182, 5, 0, 0, 0};
    struct Case {
        const char* what;
        std::function<void(ProfileGrid&)> command;
        std::vector<ProfilePoint> expected;
    } const cases[] = {
        {"add before row 2", [](ProfileGrid& g) { g.insertZeroRow(2); }, {p1, ProfilePoint{}, p2, p3}},
        {"add on the title row", [](ProfileGrid& g) { g.insertZeroRow(0); }, {ProfilePoint{}, p1, p2, p3}},
        {"delete row 2", [](ProfileGrid& g) { g.deleteRows(2, 2); }, {p1, p3}},
        {"delete rows 1 to 2", [](ProfileGrid& g) { g.deleteRows(1, 2); }, {p3}},
        {"delete a selection made upward", [](ProfileGrid& g) { g.deleteRows(3, 1); }, {p1, p2, p3}},
        {"cut row 1", [](ProfileGrid& g) { g.cutRows(1, 1); }, {p2, p3}},
        {"cut rows 2 to 3", [](ProfileGrid& g) { g.cutRows(2, 3); }, {p1}},
        {"paste one cell", [](ProfileGrid& g) { g.paste("7", 2, 2); }, {p1, p2Velocity7, p3}},
        {"fill in one line", [](ProfileGrid& g) { g.fillIn("1\t5\r\n", 2, 1); }, {p1, pasted, p2, p3}},
        {"fill in on the title row", [](ProfileGrid& g) { g.fillIn("1\t5", 0, 1); }, {pasted, p1, p2, p3}},
        // Broken clipboard text ends where it breaks.
        {"paste up to an empty line", [](ProfileGrid& g) { g.paste("7\r\n\r\n9\r\n", 2, 2); }, {p1, p2Velocity7, p3}},
        {"paste up to a tab before the line end", [](ProfileGrid& g) { g.paste("7\t\r\n9\r\n", 2, 2); },
         {p1, p2Velocity7, p3}},
        {"fill in up to an empty line", [](ProfileGrid& g) { g.fillIn("1\t5\r\n\r\n1\t5\r\n", 2, 1); },
         {p1, pasted, p2, p3}},
    };
    // Each case starts from its own copy of the points and a new grid, so no command sees the
    // result of another.
    for (const Case& c : cases) {
        ProfilePoints points = start;
        ProfileGrid grid;
        grid.fill(points, false);
        c.command(grid);
        grid.writeBack(points);
        EXPECT_EQ(pointsOf(points), c.expected) << c.what;
        EXPECT_EQ(points[0], start[0]) << c.what << ": the header stays";
        // n points need the last index n + 1, as the header comes before them and the spare after:
        // two rows left give 3.
        EXPECT_EQ(lastIndex(points), static_cast<int>(c.expected.size()) + 1) << c.what;
    }
}

TEST(ProfileGrid, ShownTextAndRenumbering)
{
    ProfilePoints points = threePoints();
    ProfileGrid grid;
    grid.fill(points, false);
    // The title row counts, so three points make four rows and the valid rows end at 3.
    ASSERT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.cellText(0, 1), "y[°]");
    EXPECT_EQ(grid.cellText(2, 0), "2");
    EXPECT_EQ(grid.cellText(2, 1), "360.000");
    EXPECT_EQ(grid.cellText(2, 4), "0.916");
    EXPECT_EQ(grid.cellText(2, 5), "10");
    EXPECT_EQ(grid.cellText(4, 1), "") << "no such row";

    grid.paste("x\t1", 1, 0);   // the row number column is renumbered, not written
    EXPECT_EQ(grid.cellText(1, 0), "1");
    EXPECT_EQ(grid.cellText(1, 1), "1") << "a written text stands as written";
    // Writing back also refreshes the shown text: "1" is stored as 182 counts, and 182 * 360 /
    // 65536 = 0.9998 shows as "1.000".
    grid.writeBack(points);
    EXPECT_EQ(points[1].Position, 182);
    EXPECT_EQ(grid.cellText(1, 1), "1.000");
}

TEST(ProfileGrid, BackwardRowsListTheLastPointFirst)
{
    ProfilePoints points = threePoints();
    ProfileGrid grid;
    grid.fill(points, true);
    // In a backward grid row r stands for point n - r, with n the last index: here row 1 is point
    // 3, whose 131072 counts are 720°.
    EXPECT_EQ(grid.cellText(1, 1), "720.000");
    grid.paste("9", 1, 2);
    grid.writeBack(points);
    EXPECT_EQ(points[3].Velocity, 9) << "row 1 shows point n - 1";
    EXPECT_EQ(points[1].Velocity, 10);

    // A row inserted at the top becomes the last point. The points before it keep their indexes,
    // which is why points[1] is unchanged below.
    grid.insertZeroRow(1);
    grid.writeBack(points);
    ASSERT_EQ(lastIndex(points), 5);
    EXPECT_EQ(points[4], ProfilePoint{}) << "grid row 1 is point R - 1";
    EXPECT_EQ(points[1], threePoints()[1]);
}

TEST(ProfileGrid, PastingNeverPassesTheGrid)
{
    ProfilePoints points = threePoints();
    ProfileGrid grid;
    grid.fill(points, false);
    // Starting at column 3, the cells 1, 2 and 3 land in Acceleration, Torque and Time. The cells
    // 4 to 7 fall off the right edge, and row 3 is the last, so the lines with 8 and 9 have no row
    // to go to.
    grid.paste("1\t2\t3\t4\t5\t6\t7\r\n8\r\n9\r\n", 3, 3);
    grid.writeBack(points);
    EXPECT_EQ(lastIndex(points), 4) << "lines below the last row are dropped";
    EXPECT_EQ(points[3].Acceleration, 1);
    // 2 Nm at a scale of 15 Nm is 2 * 32768 / 15 = 4369 after the fraction is dropped.
    EXPECT_EQ(points[3].Torque, 2 * 32768 / 15);
    EXPECT_EQ(points[3].Time, 3);
    EXPECT_EQ(points[3].Position, 131072) << "columns left of the start stay";
    EXPECT_EQ(points[2], threePoints()[2]);

    QString many;
    for (int k = 0; k < 10000; ++k)
        many += "1\t1\r\n";
    grid.paste(many, 1, 1);
    grid.writeBack(points);
    EXPECT_EQ(lastIndex(points), 4);
    EXPECT_EQ(points[1].Velocity, 1);
    EXPECT_EQ(points[3].Velocity, 1);

    // Unlike paste, filling in makes a row for each line: 4 rows and 10000 lines give 10004, and
    // the old row 3 moves down to 10003.
    grid.fillIn(many, 2, 1);
    grid.writeBack(points);
    EXPECT_EQ(lastIndex(points), 10004) << "fill in drops no line";
    EXPECT_EQ(points[10003], (ProfilePoint{182, 1, 1, 2 * 32768 / 15, 3})) << "the old last row, as pasted above";
}

TEST(ProfileGrid, FillInStopsAtTheLargestProfile)
{
    ProfilePoints points = threePoints();
    ProfileGrid grid;
    grid.fill(points, false);
    QString many;
    for (int k = 0; k < 40000; ++k)
        many += "0\r\n";
    // When the limit is reached the remaining lines of the text are dropped, not the rows that
    // were already there. Inserting a single row at the limit then changes nothing.
    grid.fillIn(many, 1, 1);
    EXPECT_EQ(grid.rowCount(), ProfileGrid::kMaxRows);
    grid.insertZeroRow(1);
    EXPECT_EQ(grid.rowCount(), ProfileGrid::kMaxRows);
    grid.writeBack(points);
    EXPECT_EQ(points[lastIndex(points) - 1], threePoints()[3]) << "the old rows follow the inserted ones";
}

TEST(ProfileGrid, HostileClipboardTexts)
{
    // Pasted at row 1, a text would need a third usable line to reach row 3, so point 3 must stay
    // equal in every field. The binary text passes its length because it begins with a zero byte,
    // which would otherwise end it.
    const QString texts[] = {
        "1\t2",                                   // no final line end
        "1\t2\t\r\n3\t4\t\r\n",                   // tab before CR LF
        "\r\n\r\n\n",                             // empty lines
        QString::fromLatin1("\x00\x01\xfe\t\xff\r\n", 7),   // binary bytes
        "\t\t\t\t\t\t\t\t\t",
    };
    for (const QString& text : texts) {
        ProfilePoints points = threePoints();
        ProfileGrid grid;
        grid.fill(points, false);
        grid.paste(text, 1, 1);
        grid.writeBack(points);
        EXPECT_EQ(lastIndex(points), 4);
        EXPECT_EQ(points[3], threePoints()[3]) << "the last row is not named by a one- or two-line text";
    }
}

TEST(ProfileGrid, CopyAndCutTexts)
{
    ProfilePoints points = threePoints();
    ProfileGrid grid;
    grid.fill(points, false);
    // The arguments are first row, first column, last row, last column, both ends included. Every
    // copied row ends in CR LF, even one without cells, as the third call shows.
    EXPECT_EQ(grid.copyCells(1, 1, 2, 2), "0.000\t10\r\n360.000\t20\r\n");
    EXPECT_EQ(grid.copyCells(2, 1, 1, 5), "") << "selection ending above its start";
    EXPECT_EQ(grid.copyCells(1, 3, 2, 1), "\r\n\r\n") << "selection ending left of its start";
    EXPECT_EQ(grid.cutRows(2, 1), "");
    EXPECT_EQ(grid.rowCount(), 4);

    const QString cut = grid.cutRows(2, 2);
    EXPECT_EQ(cut, "2\t360.000\t20\t2\t0.916\t10\r\n");
    // The cut text begins with the row number, so it is filled in from column 0 to line the cells
    // up; the number itself is skipped. Only Position is compared for this row, since the torque
    // comes back from "0.916" as 2001.
    grid.fillIn(cut, 2, 0);
    grid.writeBack(points);
    EXPECT_EQ(points[2].Position, 65536) << "cut and fill in put the row back";
    EXPECT_EQ(points[1], threePoints()[1]);
    EXPECT_EQ(points[3], threePoints()[3]);
}

TEST(ProfileGrid, EmptyGridEdges)
{
    ProfilePoints points;
    points[0].Torque = 150;
    ProfileGrid grid;
    grid.fill(points, false);
    EXPECT_EQ(grid.rowCount(), 1);
    // With no rows below the title, a paste has no target and must not create one. Writing back
    // still leaves a header and a spare, hence the last index 1.
    grid.paste("1\t2", 0, 1);
    grid.writeBack(points);
    EXPECT_EQ(lastIndex(points), 1) << "no row to paste into";

    grid.insertZeroRow(0);
    grid.writeBack(points);
    EXPECT_EQ(lastIndex(points), 2);
    EXPECT_EQ(grid.cellText(1, 0), "1");

    grid.deleteRows(1, 1);
    grid.writeBack(points);
    EXPECT_EQ(lastIndex(points), 1);
    EXPECT_FALSE(holdsPoints(points));
    grid.deleteRows(0, 0);
    EXPECT_EQ(grid.rowCount(), 1) << "the title row stays";
}

} // namespace
} // namespace korvane::axes
