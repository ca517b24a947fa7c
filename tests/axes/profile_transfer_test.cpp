/*
 * Moves profiles between the workspace and a simulated module over the test's communication chain,
 * down to the device or up from it. A transfer is listed first and then run; each selected line
 * passes through a temporary point file and ends with a mark. The tests follow the state this
 * touches: the ProfilesInDevice mask, the module's records, the workspace, the error list and the
 * temporary folder. A line that fails must leave its target profile in the workspace alone, and no
 * run may leave temporary files.
 */
#include "chain_fixture.h"
#include "profile_records.h"

#include <QDir>
#include <QDirIterator>
#include <QSet>

#include "axes/profile_points.h"
#include "axes/profile_transfer.h"
#include "shell/core/program_state.h"
#include "sim/module/abort_codes.h"

namespace korvane::test {
namespace {

using axes::ProfilePoint;
using axes::ProfilePoints;
using axes::ProfileTransfer;
using Mark = axes::ProfileLine::Mark;

// The seed goes into the header and every point, so a profile that ends up in the wrong place
// differs from the expected one. With 2 points and seed 1, the positions are 110 and 120 and the
// times 1 and 2.
ProfilePoints profileWith(int points, int seed)
{
    ProfilePoints array;
    array.renew(points + 1);
    array[0] = {1000 * points, static_cast<std::int16_t>(-seed), 0, 150, 0};
    for (int i = 1; i <= points; ++i)
        array[i] = {seed * 100 + i * 10, static_cast<std::int16_t>(seed), -1, 2000, static_cast<std::int16_t>(i)};
    array[points + 1] = {77, 77, 77, 77, 77};   // spare: never sent
    return array;
}

class ProfileTransferTest : public CommChainTest {
protected:
    void SetUp() override
    {
        CommChainTest::SetUp();
        temp = QString::fromStdString((env.root() / "tmp").string());
        ASSERT_TRUE(QDir().mkpath(temp));
        // Qt takes its temporary folder from TMPDIR, so setting it here puts the transfer's files
        // where tempEntries can find them.
        env.setVariable("TMPDIR", temp.toStdString());
        connect();
        shell::model().WorkspaceModul.AxesNum = 3;
        shell::model().DeviceModul.AxesNum = 3;
    }

    ProfilePoints& workspaceProfile(int axis, int profile)
    {
        return shell::model().WorkspaceAxes[axis].Profile[profile].Points;
    }
    QByteArray deviceRecords(int axis, int profile) { return deviceRecordsIn(chain->module().dictionary(), axis, profile); }
    // Puts a profile into the device as the module keeps it.
    void deviceHolds(int axis, int profile, const ProfilePoints& points)
    {
        putIntoDevice(chain->module().dictionary(), axis, profile, points);
        // An upload lists its lines from this mask, not from the module's records, so both must be
        // set for a profile to be found.
        shell::shared().ProfilesInDevice |= axes::profileBit(axis, profile);
    }
    std::vector<Mark> marks(const ProfileTransfer& t) const
    {
        std::vector<Mark> m;
        for (const auto& line : t.lines)
            m.push_back(line.mark);
        return m;
    }
    QStringList tempEntries() const
    {
        // Folders and hidden entries are included, so that an empty run folder left behind shows
        // up too.
        return QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QString temp;
};

TEST_F(ProfileTransferTest, ListsWhatEachSideHolds)
{
    workspaceProfile(0, 1) = profileWith(2, 1);
    workspaceProfile(2, 0) = profileWith(1, 2);
    workspaceProfile(1, 3).renew(1);   // header and spare: no profile
    shell::model().WorkspaceAxes[0].Profile[1].Name = "cam";
    shell::model().DeviceAxes[1].Profile[2].Name = "dev";
    // Only mask bits are set and no records are stored: listing does not ask the module.
    shell::shared().ProfilesInDevice = axes::profileBit(1, 2) | axes::profileBit(2, 3);

    ProfileTransfer down(true, shell::model(), shell::shared());
    down.list();
    ASSERT_EQ(down.lines.size(), 2u);
    EXPECT_EQ(down.lines[0].text(), "AX1_PROF.I_2  cam");
    EXPECT_EQ(down.lines[1].text(), "AX3_PROF.I_1  ");

    shell::model().DeviceModul.AxesNum = 2;
    ProfileTransfer up(false, shell::model(), shell::shared());
    up.list();
    ASSERT_EQ(up.lines.size(), 1u) << "axis 3 is beyond the device's axes";
    EXPECT_EQ(up.lines[0].text(), "AX2_PROF.I_3  dev");
    EXPECT_TRUE(up.lines[0].selected);

    // The key is the object index shifted by eight bits plus the subindex: 0x2012 + 2 * 0x10 =
    // 0x2032 and 0x0F + 3 * 0x10 = 0x3F.
    EXPECT_EQ(axes::profileObjectKey(2, 3), 0x20323F);
    EXPECT_EQ(axes::profileObjectKey(0, 0), 0x20120F);
}

TEST_F(ProfileTransferTest, DownloadSendsThePointsWithoutTheSpare)
{
    workspaceProfile(0, 0) = profileWith(3, 1);
    workspaceProfile(2, 3) = profileWith(40, 2);   // segmented over many frames
    shell::shared().ProfilesInDevice = 0;
    QSet<QString> filesDuringTransfer;
    ProfileTransfer t(true, shell::model(), shell::shared());
    std::vector<double> progress;
    // The callback runs while a transfer is under way, which makes it the place to look at the
    // temporary files before they are removed.
    t.progress = [&](double percent) {
        progress.push_back(percent);
        for (QDirIterator it(temp, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            filesDuringTransfer.insert(QDir(temp).relativeFilePath(it.next()));
    };
    t.list();
    ASSERT_EQ(t.lines.size(), 2u);

    EXPECT_TRUE(t.run());
    EXPECT_EQ(marks(t), (std::vector<Mark>{Mark::Ok, Mark::Ok}));
    EXPECT_EQ(t.lines[1].text(), "AX3_PROF.I_4    OK");
    EXPECT_EQ(shell::shared().ProfilesInDevice, axes::profileBit(0, 0) | axes::profileBit(2, 3));
    EXPECT_EQ(deviceRecords(0, 0), recordsOf(workspaceProfile(0, 0)));
    EXPECT_EQ(deviceRecords(2, 3).size(), 41 * 12);
    // The stored count includes the header record: 40 points give 41, at subindex 0x02 + 3 * 0x10.
    EXPECT_EQ(odNumber(0x2032, 0x32), 41);
    EXPECT_FALSE(progress.empty());
    // One point file at a time, in a folder of the run's own under the temporary folder.
    ASSERT_EQ(filesDuringTransfer.size(), 2);
    for (const QString& file : filesDuringTransfer)
        EXPECT_TRUE(file.count('/') == 1 && (file.endsWith("/AX1_PROF.I_1") || file.endsWith("/AX3_PROF.I_4")))
            << file.toStdString();
    EXPECT_TRUE(tempEntries().isEmpty()) << tempEntries().join(", ").toStdString();
    EXPECT_TRUE(errors().empty());
}

TEST_F(ProfileTransferTest, UploadReplacesTheWorkspaceProfile)
{
    const ProfilePoints device = profileWith(5, 3);
    deviceHolds(1, 2, device);
    workspaceProfile(1, 2) = profileWith(9, 4);
    shell::shared().WorkspaceChanged = false;

    ProfileTransfer t(false, shell::model(), shell::shared());
    t.list();
    ASSERT_EQ(t.lines.size(), 1u);
    EXPECT_TRUE(t.run());
    EXPECT_EQ(marks(t), std::vector<Mark>{Mark::Ok});
    // Five points put the spare at 6. The array held nine points before, so it has to shrink and
    // keep none of the old ones.
    EXPECT_EQ(axes::lastIndex(workspaceProfile(1, 2)), 6);
    EXPECT_EQ(recordsOf(workspaceProfile(1, 2)), recordsOf(device));
    EXPECT_TRUE(shell::shared().WorkspaceChanged);
    EXPECT_TRUE(tempEntries().isEmpty());
}

TEST_F(ProfileTransferTest, AbsentProfileFailsAndKeepsTheWorkspace)
{
    deviceHolds(0, 0, profileWith(2, 5));
    shell::shared().ProfilesInDevice |= axes::profileBit(0, 1);   // the mask claims one more
    workspaceProfile(0, 1) = profileWith(4, 6);
    const ProfilePoints before = workspaceProfile(0, 1);

    ProfileTransfer t(false, shell::model(), shell::shared());
    t.list();
    ASSERT_EQ(t.lines.size(), 2u);
    EXPECT_FALSE(t.run());
    EXPECT_EQ(marks(t), (std::vector<Mark>{Mark::Ok, Mark::Error}));
    EXPECT_EQ(t.lines[1].text(), "AX1_PROF.I_2    ERROR");
    EXPECT_EQ(workspaceProfile(0, 1), before);
    // The failed read leaves exactly one entry, which names the object of the missing profile; the
    // good transfer before it adds none.
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].Kind, shell::SdoErrorRead);
    EXPECT_EQ(errors()[0].ObjectKey, axes::profileObjectKey(0, 1));
    EXPECT_TRUE(tempEntries().isEmpty());
}

TEST_F(ProfileTransferTest, TransferBrokenMidwayKeepsTheWorkspace)
{
    // 31 records of 12 bytes do not fit one frame, so the data comes in segments. Their toggle bit
    // must alternate, and the fault set below breaks that for the first profile only.
    deviceHolds(0, 0, profileWith(30, 7));
    deviceHolds(0, 1, profileWith(30, 8));
    workspaceProfile(0, 0) = profileWith(2, 9);
    const ProfilePoints before = workspaceProfile(0, 0);
    sim::vok::SdoFault toggle;
    toggle.kind = sim::vok::SdoFault::Kind::WrongToggle;
    setFault(0x2012, 0x0F, toggle);

    ProfileTransfer t(false, shell::model(), shell::shared());
    t.list();
    EXPECT_FALSE(t.run());
    EXPECT_EQ(marks(t), (std::vector<Mark>{Mark::Error, Mark::Ok}));
    EXPECT_EQ(workspaceProfile(0, 0), before) << "no half-read profile";
    EXPECT_EQ(axes::lastIndex(workspaceProfile(0, 1)), 31);
    EXPECT_TRUE(tempEntries().isEmpty()) << "the partial file is gone";
}

TEST_F(ProfileTransferTest, StopDuringTheSecondOfThree)
{
    for (int p = 0; p < 3; ++p)
        workspaceProfile(0, p) = profileWith(60, p + 1);
    shell::shared().ProfilesInDevice = 0;
    ProfileTransfer t(true, shell::model(), shell::shared());
    t.list();
    ASSERT_EQ(t.lines.size(), 3u);
    // The handler is installed when the second file is announced, so the stop arrives while that
    // file is being sent. Sixty points make the transfer long enough for events to be handled
    // within it.
    t.currentFile = [&](const QString& text) {
        if (text.startsWith("AX1_PROF.I_2"))
            host.onEvents = [] { shell::shared().TransferStop = true; };
    };

    EXPECT_FALSE(t.run());
    // Must go before the next run, which would otherwise be stopped again by the same handler.
    host.onEvents = nullptr;
    EXPECT_EQ(marks(t), (std::vector<Mark>{Mark::Ok, Mark::Error, Mark::None}));
    EXPECT_EQ(shell::shared().ProfilesInDevice, axes::profileBit(0, 0));
    EXPECT_TRUE(deviceRecords(0, 2).isEmpty()) << "the third profile is not touched";
    EXPECT_TRUE(errors().empty()) << "a stop is no failure to list";
    EXPECT_TRUE(tempEntries().isEmpty());

    // The next run starts afresh: the marks go, the stop is cleared.
    t.currentFile = nullptr;
    t.lines[0].selected = false;
    EXPECT_TRUE(t.run());
    EXPECT_EQ(marks(t), (std::vector<Mark>{Mark::None, Mark::Ok, Mark::Ok}));
    // The first profile was not selected this time, but its bit from the earlier run remains: 0x1
    // + 0x2 + 0x4.
    EXPECT_EQ(shell::shared().ProfilesInDevice, 0x7);
}

} // namespace
} // namespace korvane::test
