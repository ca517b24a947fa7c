/*
 * Saves point arrays to files and loads them again, checking the exact bytes as well as the
 * values. A file holds the header and the points as records of 12 bytes, without the spare. Both
 * directions return false on failure and can fill in a message, and a failure must leave what was
 * there before: the old file when saving, the caller's array when loading.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <limits>

#include <sys/resource.h>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include "axes/profile_point_file.h"
#include "support/file_bytes.h"
#include "support/test_environment.h"

namespace korvane::axes {
namespace {

using korvane::test::fileBytes;
using korvane::test::writeBytes;

// The environment is a member, so each test gets its own. The folder has to be made before the
// body runs, because saving does not create a missing one.
class ProfilePointFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder())); }
    QString folder() const { return QString::fromStdString((env.root() / "profiles").string()); }
    QString pathOf(const char* name) const { return folder() + '/' + name; }
    korvane::test::TestEnvironment env;
};

// Every field at one of its type's limits, the spare filled so that writing it would show.
ProfilePoints limitProfile()
{
    ProfilePoints points;
    points.renew(3);
    // The four bytes of 0x01020304 all differ, so a wrong byte order cannot go unnoticed in the
    // file comparison.
    points[0] = {0x01020304, std::numeric_limits<std::int16_t>::min(), 0x7FFF, 150, -1};
    points[1] = {std::numeric_limits<std::int32_t>::min(), 32767, -32768, 2000, 32767};
    points[2] = {std::numeric_limits<std::int32_t>::max(), -32768, 32767, -32768, -32768};
    points[3] = {7, 7, 7, 7, 7};
    return points;
}

// One line for each record, in the field order of limitProfile: 4 bytes for Position and 2 for
// each of the other four fields.
const QByteArray kGolden = QByteArray::fromHex("04030201" "0080" "ff7f" "9600" "ffff"
                                               "00000080" "ff7f" "0080" "d007" "ff7f"
                                               "ffffff7f" "0080" "ff7f" "0080" "0080");

TEST_F(ProfilePointFileTest, GoldenFileAndRoundTripAtTheLimits)
{
    const QString path = pathOf("AX1_PROF.I_1");
    const ProfilePoints written = limitProfile();
    QString failure;
    ASSERT_TRUE(SaveProfileFile(path, written, &failure)) << failure.toStdString();
    EXPECT_EQ(fileBytes(path).toHex(), kGolden.toHex()) << "little-endian records, no spare";

    ProfilePoints read;
    ASSERT_TRUE(LoadProfileFile(path, read));
    // Three records were read, so indexes 0 to 2 are filled and 3 is the spare, which the file
    // does not define and the loop leaves out.
    ASSERT_EQ(lastIndex(read), 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(read[k], written[k]) << "record " << k;
    EXPECT_EQ(read[0].Velocity, -32768);
}

TEST_F(ProfilePointFileTest, RecordCountFollowsTheArray)
{
    struct Case {
        int last;
        qint64 bytes;
    } const cases[] = {{0, 0}, {1, 12}, {2, 24}, {4, 48}};
    const QString path = pathOf("points");
    for (const Case& c : cases) {
        ProfilePoints points;
        points.renew(c.last);
        points[0].Torque = 100;
        ASSERT_TRUE(SaveProfileFile(path, points));
        EXPECT_EQ(QFile(path).size(), c.bytes) << "n = " << c.last;

        ProfilePoints read;
        // A mark that shows whether loading replaced the header: it becomes 0 when the file has a
        // record and stays 9 when the file is empty, which still counts as success.
        read[0].Time = 9;
        ASSERT_TRUE(LoadProfileFile(path, read));
        EXPECT_EQ(lastIndex(read), c.last == 0 ? 0 : c.last) << "n = " << c.last;
        EXPECT_EQ(read[0].Time, c.last == 0 ? 9 : 0) << "an empty file keeps the old header";
    }
}

TEST_F(ProfilePointFileTest, FailuresAreReportedAndLeaveNoFile)
{
    const ProfilePoints points = limitProfile();
    QString failure;
    EXPECT_FALSE(SaveProfileFile(pathOf("no such folder/AX1_PROF.I_1"), points, &failure));
    EXPECT_TRUE(failure.contains("AX1_PROF.I_1")) << failure.toStdString();

    ASSERT_TRUE(QDir(folder()).mkdir("AX1_PROF.I_2"));
    failure.clear();
    EXPECT_FALSE(SaveProfileFile(pathOf("AX1_PROF.I_2"), points, &failure)) << "a folder is in the way";
    EXPECT_FALSE(failure.isEmpty());
    // Only files are listed, so the folder made above does not count.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{}) << "no temporary file stays behind";
}

// A write that fails half way (the process may write 24 bytes per file) must
// leave the file that was there.
TEST_F(ProfilePointFileTest, FailedWriteKeepsTheOldFile)
{
    const QString path = pathOf("AX2_PROF.I_3");
    const QByteArray old("old profile of 24 bytes.");
    writeBytes(path, old);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error that the code under test can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The profile needs 3 * 12 = 36 bytes, so the write breaks off after two records. Only the
    // soft limit is lowered, which lets the process raise it again.
    small.rlim_cur = 24;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString failure;
    const bool saved24 = SaveProfileFile(path, limitProfile(), &failure);
    // The limit and the handler are put back before any check, so that a failing check cannot
    // leave them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved24);
    EXPECT_FALSE(failure.isEmpty());
    // The size alone would prove nothing: a new file cut off at 24 bytes is as long as the old
    // one.
    EXPECT_EQ(fileBytes(path), old);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{"AX2_PROF.I_3"});
}

TEST_F(ProfilePointFileTest, ReadErrorLeavesTheProfileUnchanged)
{
    ProfilePoints points = limitProfile();
    const ProfilePoints before = points;
    QString refused;
    // On Linux this file opens, but reading it from offset 0 fails because nothing is mapped
    // there. That reaches the read error itself rather than a failure to open.
    EXPECT_FALSE(LoadProfileFile("/proc/self/mem", points, &refused));
    EXPECT_FALSE(refused.isEmpty());
    EXPECT_EQ(points, before);
}

} // namespace
} // namespace korvane::axes
