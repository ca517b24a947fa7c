/*
 * Covers reading a profile from a file of raw point records, the bit mask of profiles present in
 * the workspace, and the services through which the shell reaches both. Files are written into the
 * test environment's own directory and loaded into lists that already hold data, which shows what
 * a load replaces and what it leaves alone. Service installation and program state are global, so
 * the fixture undoes both after each test.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>

#include "axes/profile_files_install.h"
#include "axes/profile_masks.h"
#include "axes/profile_point_file.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/program_state.h"
#include "support/test_environment.h"

namespace korvane::axes {
namespace {

using shell::GrowableList;
using shell::model;

class ProfileFilesTest : public test::IsolatedTest {
protected:
    void SetUp() override { shell::resetProgramState(); }
    void TearDown() override
    {
        shell::resetNeighbourServices();
        shell::resetProgramState();
    }
};

TEST_F(ProfileFilesTest, LoadProfileFileReadsWholeRecords)
{
    const auto path = env.root() / "AX1_PROF.I_1";
    QByteArray bytes;
    for (int k = 0; k < 3; ++k) {
        // The file holds the record as it lies in memory: a 32-bit position and four 16-bit
        // values, 12 bytes in all. Changing the layout of ProfilePoint would change the file
        // format.
        ProfilePoint point{65536 * k, static_cast<std::int16_t>(-k), 2, 3, static_cast<std::int16_t>(100 + k)};
        bytes.append(reinterpret_cast<const char*>(&point), sizeof point);
    }
    auto write = [&](const QByteArray& content) {
        QFile file(QString::fromStdString(path.string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    };
    // A part-record at the end (a cut-off copy) is left out; the whole records load.
    const struct {
        qsizetype size;
        int records;
    } cutOff[] = {{36 + 3, 3}, {30, 2}, {11, 0}};
    // The three full records get 12 filler bytes and are then cut: 39 bytes give 3 records and 3
    // bytes over, 30 give 2 and 6, and 11 give none, with all 11 left over. A cut-off file still
    // counts as loaded.
    for (const auto& c : cutOff) {
        write((bytes + QByteArray(12, '\x05')).left(c.size));
        GrowableList<ProfilePoint> points;
        points.resize(4);
        points[0].Torque = 77;
        QString refused;
        qint64 leftOut = -1;
        EXPECT_TRUE(LoadProfileFile(QString::fromStdString(path.string()), points, &refused, &leftOut)) << c.size;
        EXPECT_TRUE(refused.isEmpty()) << refused.toStdString();
        EXPECT_EQ(points.count(), c.records) << c.size;
        EXPECT_EQ(leftOut, c.size - 12 * c.records) << c.size;
        EXPECT_EQ(points[0].Torque, c.records == 0 ? 77 : 3) << "no record: the old header stays";
    }
    write(bytes);

    GrowableList<ProfilePoint> points;
    // Longer than the file on purpose: the load has to shrink the list to the three records, not
    // just overwrite its start.
    points.resize(5);
    points[4].Time = 7;
    ASSERT_TRUE(LoadProfileFile(QString::fromStdString(path.string()), points));
    EXPECT_EQ(points.count(), 3);
    EXPECT_EQ(points[2].Position, 131072);
    EXPECT_EQ(points[2].Velocity, -2);
    EXPECT_EQ(points[2].Time, 102);

    // A file that cannot be opened returns false and leaves length and content as they were.
    GrowableList<ProfilePoint> untouched;
    untouched.resize(2);
    untouched[1].Torque = 9;
    EXPECT_FALSE(LoadProfileFile(QString::fromStdString((env.root() / "missing").string()), untouched));
    EXPECT_EQ(untouched.count(), 2);
    EXPECT_EQ(untouched[1].Torque, 9);
}

TEST_F(ProfileFilesTest, ProfilesInWorkspaceMask)
{
    EXPECT_EQ(GetProfilesInWorkspace(shell::model()), 0);
    model().WorkspaceAxes[0].Profile[0].Points.resize(2);
    model().WorkspaceAxes[1].Profile[3].Points.resize(1);   // header only: no points
    model().WorkspaceAxes[2].Profile[1].Points.resize(5);
    model().WorkspaceAxes[3].Profile[0].Points.resize(5);   // axis 3 is not counted
    model().WorkspaceAxes[2].Profile[4].Points.resize(5);   // nor slot 4
    // Each axis takes four bits, so the bit number is axis * 4 + slot: axis 0 slot 0 is bit 0, and
    // axis 2 slot 1 is bit 9. Bit 7 stays clear because axis 1 slot 3 has only a header.
    EXPECT_EQ(GetProfilesInWorkspace(shell::model()), (1 << 0) | (1 << 9));
}

TEST_F(ProfileFilesTest, TheShellReachesThemOnceInstalled)
{
    const QString path = QString::fromStdString((env.root() / "AX1_PROF.I_1").string());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Two records of equal bytes, so a 16-bit field reads 0x0101 in either byte order. The
        // block closes the file before it is loaded.
        file.write(QByteArray(24, '\x01'));
    }
    // Axis 1, slot 2 gives bit 1 * 4 + 2 = 6, but the mask shows it only after the installation.
    model().WorkspaceAxes[1].Profile[2].Points.resize(3);
    GrowableList<ProfilePoint> points;
    EXPECT_FALSE(shell::profileFileServices().LoadProfileFile(path, points, nullptr)) << "stand-in";
    EXPECT_EQ(shell::profileFileServices().GetProfilesInWorkspace(), 0) << "stand-in";

    installProfileFiles(shell::model());
    EXPECT_TRUE(shell::profileFileServices().LoadProfileFile(path, points, nullptr));
    EXPECT_EQ(lastIndex(points), 2);
    EXPECT_EQ(points[1].Time, 0x0101);
    EXPECT_EQ(shell::profileFileServices().GetProfilesInWorkspace(), 1 << 6);
}

} // namespace
} // namespace korvane::axes
