#include <cstring>

#include <QDate>
#include <QFile>

#include <gtest/gtest.h>

#include "platform/user/clock.h"
#include "shell/core/day_values.h"
#include "shell/core/file_paths.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/profile_files.h"
#include "shell/core/program_state.h"
#include "support/test_environment.h"

namespace korvane::shell {
namespace {

double dateValue(int year, int month, int day, double hours = 0.0, double minutes = 0.0)
{
    return DayValue(QDate(year, month, day))
        + hours / 24.0 + minutes / 1440.0;
}

TEST(IsSummerTimeTest, Table)
{
    struct Case {
        double t;
        bool expected;
        const char* what;
    };
    const Case cases[] = {
        {dateValue(2024, 4, 7, 2), false, "first Sunday of April 02:00 exactly"},
        {dateValue(2024, 4, 7, 2, 1), true, "a minute later"},
        {dateValue(2024, 3, 31, 12), false, "last Sunday of March"},
        {dateValue(2024, 10, 27, 0, 59), true, "last Sunday of October 00:59"},
        {dateValue(2024, 10, 27, 1), false, "last Sunday of October 01:00 exactly"},
        {dateValue(2024, 7, 1), true, "July"},
        {dateValue(2024, 12, 24), false, "December"},
        {dateValue(2018, 4, 1, 3), true, "April 1 is itself a Sunday"},
        {dateValue(2018, 4, 1, 1), false, "before 02:00 on that Sunday"},
        {dateValue(2021, 10, 31, 0, 30), true, "October 31 is itself a Sunday"},
        {dateValue(2021, 10, 24, 12), true, "the Sunday before the last"},
        {dateValue(2026, 4, 5, 2), false, "2026: first Sunday of April 02:00 exactly"},
        {dateValue(2026, 4, 5, 2) + 1.0 / 86400, true, "2026: one second later"},
        {dateValue(2026, 10, 25, 1) - 1.0 / 86400, true, "2026: last Sunday of October 00:59:59"},
        {dateValue(2026, 10, 25, 1), false, "2026: last Sunday of October 01:00 exactly"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSummerTime(c.t), c.expected) << c.what;
}

class NeighbourServicesTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        resetProgramState();
        resetNeighbourServices();
    }
    void TearDown() override
    {
        resetNeighbourServices();
        resetProgramState();
        platform::useRealClock();
    }
};

TEST_F(NeighbourServicesTest, LoadProfileFileReadsWholeRecords)
{
    const auto path = env.root() / "AX1_PROF.I_1";
    QByteArray bytes;
    for (int k = 0; k < 3; ++k) {
        ProfilePoint point{65536 * k, static_cast<std::int16_t>(-k), 2, 3, static_cast<std::int16_t>(100 + k)};
        bytes.append(reinterpret_cast<const char*>(&point), sizeof point);
    }
    auto write = [&](const QByteArray& content) {
        QFile file(QString::fromStdString(path.string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    };
    write(bytes + QByteArray("\x01\x02\x03", 3));   // a part-record: not a point file
    GrowableList<ProfilePoint> kept;
    kept.resize(2);
    QString refused;
    EXPECT_FALSE(LoadProfileFile(QString::fromStdString(path.string()), kept, &refused));
    EXPECT_EQ(kept.count(), 2);
    EXPECT_TRUE(refused.contains("AX1_PROF.I_1")) << refused.toStdString();
    write(bytes);

    GrowableList<ProfilePoint> points;
    points.resize(5);
    points[4].Time = 7;
    ASSERT_TRUE(LoadProfileFile(QString::fromStdString(path.string()), points));
    EXPECT_EQ(points.count(), 3);
    EXPECT_EQ(points[2].Position, 131072);
    EXPECT_EQ(points[2].Velocity, -2);
    EXPECT_EQ(points[2].Time, 102);

    GrowableList<ProfilePoint> untouched;
    untouched.resize(2);
    untouched[1].Torque = 9;
    EXPECT_FALSE(LoadProfileFile(QString::fromStdString((env.root() / "missing").string()), untouched));
    EXPECT_EQ(untouched.count(), 2);
    EXPECT_EQ(untouched[1].Torque, 9);
}

TEST_F(NeighbourServicesTest, ProfilesInWorkspaceMask)
{
    EXPECT_EQ(GetProfilesInWorkspace(), 0);
    model().WorkspaceAxes[0].Profile[0].Points.resize(2);
    model().WorkspaceAxes[1].Profile[3].Points.resize(1);   // header only: no points
    model().WorkspaceAxes[2].Profile[1].Points.resize(5);
    model().WorkspaceAxes[3].Profile[0].Points.resize(5);   // axis 3 is not counted
    model().WorkspaceAxes[2].Profile[4].Points.resize(5);   // nor slot 4
    EXPECT_EQ(GetProfilesInWorkspace(), (1 << 0) | (1 << 9));
}

TEST_F(NeighbourServicesTest, PollStandInRunsByForceOrInterval)
{
    platform::useVirtualClock();
    SharedState& s = shared();
    s.Settings.RefreshTime = 0.1;
    s.Online = true;
    s.NodeState = 5;

    monitorServices().PollDevice(false);   // poll not enabled
    EXPECT_TRUE(s.Online);
    monitorServices().PollDevice(true);    // forced runs anyway
    EXPECT_FALSE(s.Online);
    EXPECT_EQ(s.NodeState, 255);

    s.PollEnabled = true;
    s.Online = true;
    platform::advanceVirtualClock(std::chrono::milliseconds(50));
    monitorServices().PollDevice(false);
    EXPECT_TRUE(s.Online) << "interval not yet passed";
    platform::advanceVirtualClock(std::chrono::milliseconds(60));
    monitorServices().PollDevice(false);
    EXPECT_FALSE(s.Online);
}

TEST_F(NeighbourServicesTest, RecorderStandInTakesOverThePath)
{
    recorderServices().LoadRecording("");
    EXPECT_TRUE(DirectoryOfPath(recorderServices().CurrentRecording()).isEmpty());
    recorderServices().LoadRecording("/data/rec/trace.rec");
    EXPECT_EQ(DirectoryOfPath(recorderServices().CurrentRecording()), "/data/rec/");
    EXPECT_EQ(FileNameOfPath(recorderServices().CurrentRecording()), "trace.rec");
}

} // namespace
} // namespace korvane::shell
