/*
 * Checks how a recording, kept as a setup file (.grh), definitions (.mdf) and record data (.rec)
 * under one title, is written, loaded and saved again. makeRecording lays the three files down in
 * the test's folder; the tests then run LoadRecording or SaveRecording on the shared recorder
 * state and compare state, messages and file bytes. makeRecording also fills the state's
 * definitions, so tests of what a load reads clear them in between. Setup files are also tested
 * alone, for format, round trip and clamping.
 */
#include "recorder_fixture.h"
#include "recording_builder.h"

#include "recorder/definition_file.h"

#include <random>
#include <tuple>

namespace korvane::test {
namespace {

using namespace recorder;

// Copies the fields into a tuple, so that two setups compare in one EXPECT_EQ and a temporary such
// as RecordSetup{} can be passed. A new setup field has to be added here, or these comparisons
// will not notice it.
auto fields(const RecordSetup& s)
{
    return std::tuple(s.RecordTime, s.Cycle, s.Records, s.TimeVmin, s.TimeVmax, s.TimeVsubdiv, s.CouplePos,
                      s.CoupleSel, s.CoupleOn, s.CoupleDelay, s.TriggerSel, s.DrawLineWidth);
}

class RecordingFilesTest : public IsolatedTest, public RecorderFixture {
protected:
    // Bases are built in the order listed, so IsolatedTest is complete before RecorderFixture
    // receives env.
    RecordingFilesTest() : RecorderFixture(env) {}

    // A complete recording: setup, one definition, record data.
    void makeRecording(const QString& title, const QByteArray& data, std::int16_t records = 5)
    {
        RecordSetup s = RecordSetup{};
        // A count other than the default 1 lets a test tell a setup read from the file from a
        // fresh one.
        s.Records = records;
        writeRecordSetupFile(path(title + QStringLiteral(".grh")), s);
        // The definition stays in the state after it is saved. A test that checks loading must
        // clear it first, or this entry would pass for a loaded one.
        state().definitions.RecMsgDefs = {RecMsgDef{0x181, title, {variable(QStringLiteral("v"), 0, 15)}}};
        // A failed ASSERT leaves only this helper: the .rec file is then not written, while the
        // calling test goes on.
        ASSERT_EQ(SaveDefinitionFile(state().definitions, path(title + QStringLiteral(".mdf")), false, false, true), 0);
        writeBytes(path(title + QStringLiteral(".rec")), data);
    }
};

// The one default record: what the program's recorder starts with.
TEST_F(RecordingFilesTest, TheStateStartsWithTheSetupDefaults)
{
    const RecorderState fresh;
    // In the order of fields(): record time 1000, cycle 1, 1 record, a time axis from 0 to 1000 in
    // 10 subdivisions, couple and trigger fields 0, line width 1.
    EXPECT_EQ(fields(fresh.Setup), std::tuple(std::int32_t{1000}, std::int16_t{1}, std::int16_t{1}, 0.0, 1000.0,
                                              std::int16_t{10}, 0.0, 0, 0, 0, 0, std::int16_t{1}));
    EXPECT_TRUE(fresh.RecordDir.isEmpty());
    EXPECT_TRUE(fresh.RecordFileName.isEmpty());
    EXPECT_TRUE(fresh.RecMsgDefPath.isEmpty());
}

TEST_F(RecordingFilesTest, SetupFileOfTheDefaultsMatchesTheGoldenFile)
{
    const QString file = path(QStringLiteral("defaults.grh"));
    writeRecordSetupFile(file, RecordSetup{});
    // Comparing bytes makes a change of key order, number format or line ends fail even where the
    // reader would still accept the file.
    EXPECT_EQ(readBytes(file), readBytes(QStringLiteral(KORVANE_RECORDER_GOLDEN "/defaults.grh")));
    EXPECT_EQ(fields(readRecordSetupFile(file)), fields(RecordSetup{}));
}

TEST_F(RecordingFilesTest, SetupRoundTripKeepsOtherSectionsOfTheFile)
{
    const QString file = path(QStringLiteral("kept.grh"));
    writeBytes(file, "[Other]\r\nKeep=yes\r\n[msg_rec_GRAPHIC]\r\nCycle=7\r\n");
    // Each value differs from its default, so a key that is not written or not read back shows up
    // as a mismatch.
    const RecordSetup s{250, 3, 12, -20.5, 880.25, 8, 1.5, 2, 1, 40, 3, 2};
    writeRecordSetupFile(file, s);
    EXPECT_EQ(fields(readRecordSetupFile(file)), fields(s));
    // Cycle=7 has to become Cycle=3 in its place, with the foreign section still ahead of it. Only
    // the start is compared, so the order of the keys that follow is left open.
    EXPECT_TRUE(readBytes(file).startsWith("[Other]\r\nKeep=yes\r\n[msg_rec_GRAPHIC]\r\nCycle=3\r\n"));
}

TEST_F(RecordingFilesTest, SetupValuesReadAreClamped)
{
    struct Case {
        const char* what;
        QByteArray lines;
        std::function<bool(const RecordSetup&)> holds;
    };
    // A missing key takes its default, but an empty or unreadable value counts as 0 and is then
    // held in range: TimeVsubdiv= gives 1, not 10, and TimeVmax=abc gives 0, not 1000. The limits
    // must apply before the value is narrowed to its field: 40000 does not fit 16 bits and would
    // turn negative, ending at 1 instead of 9999. Halves go to the even neighbour, so 2.5 gives 2
    // and 3.5 gives 4.
    const Case cases[] = {
        {"missing subdivisions take the default", "Cycle=2\r\n", [](auto& s) { return s.TimeVsubdiv == 10 && s.Cycle == 2; }},
        {"empty subdivisions are held at 1", "TimeVsubdiv=\r\n", [](auto& s) { return s.TimeVsubdiv == 1; }},
        {"cycle 0 becomes 1", "Cycle=0\r\n", [](auto& s) { return s.Cycle == 1; }},
        {"cycle beyond its field", "Cycle=40000\r\n", [](auto& s) { return s.Cycle == 9999; }},
        {"records above 99", "Records=150\r\n", [](auto& s) { return s.Records == 99; }},
        {"negative records", "Records=-5\r\n", [](auto& s) { return s.Records == 1; }},
        {"record time 0", "RecordTime=0\r\n", [](auto& s) { return s.RecordTime == 1; }},
        {"record time huge", "RecordTime=99999999999\r\n", [](auto& s) { return s.RecordTime == 1000000; }},
        {"whole numbers round to even", "RecordTime=2.5\r\nCycle=3.5\r\n", [](auto& s) { return s.RecordTime == 2 && s.Cycle == 4; }},
        {"trigger variable not negative", "TriggerSel=-3\r\n", [](auto& s) { return s.TriggerSel == 0; }},
        {"line width 1 to 4", "DrawLineWidth=9\r\n", [](auto& s) { return s.DrawLineWidth == 4; }},
        {"couple selections", "CoupleSel=7\r\nCoupleOn=-1\r\n", [](auto& s) { return s.CoupleSel == 3 && s.CoupleOn == 0; }},
        {"text that is no number", "Records=many\r\nTimeVmax=abc\r\n", [](auto& s) { return s.Records == 1 && s.TimeVmax == 0; }},
        {"fractions kept in real fields", "CouplePos=-12.75\r\n", [](auto& s) { return s.CouplePos == -12.75; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QStringLiteral("clamp.grh"));
        // The file is written anew with just these lines, so no key of an earlier case remains.
        writeBytes(file, "[msg_rec_GRAPHIC]\r\n" + c.lines);
        EXPECT_TRUE(c.holds(readRecordSetupFile(file)));
    }
}

TEST_F(RecordingFilesTest, LoadReadsTheThreeFilesOfTheTitleUpToTheFirstPoint)
{
    makeRecording(QStringLiteral("my"), RecordingBuilder().bytes(), 7);
    state().definitions.RecMsgDefs.clear();
    // The files on disk are my.grh, my.mdf and my.rec: the title ends at the first point of the
    // name, while RecordFileName keeps the name as it was given.
    LoadRecording(state(), path(QStringLiteral("my.data.grh")));
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_EQ(state().Setup.Records, 7);
    ASSERT_EQ(state().definitions.RecMsgDefs.size(), 1u);
    EXPECT_EQ(state().definitions.RecMsgDefs[0].Name, QStringLiteral("my"));
    EXPECT_EQ(state().RecordDir, folder());
    EXPECT_EQ(state().RecordFileName, QStringLiteral("my.data.grh"));
}

TEST_F(RecordingFilesTest, LoadListsMissingFilesInOneMessageAndReadsTheRest)
{
    RecordSetup s = RecordSetup{};
    s.RecordTime = 333;
    // Only the setup file is written, so definitions and record data are both missing. Its record
    // time must still reach the state.
    writeRecordSetupFile(path(QStringLiteral("part.grh")), s);
    LoadRecording(state(), path(QStringLiteral("part.rec")));
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].title, QStringLiteral("File not found"));
    EXPECT_EQ(ui.messages()[0].icon, shell::MsgIcon::Exclamation);
    EXPECT_EQ(ui.messages()[0].text, QStringLiteral("Following files could not be found:\r\r  ")
                                         + path(QStringLiteral("part.mdf")) + QStringLiteral("\r  ")
                                         + path(QStringLiteral("part.rec")));
    EXPECT_EQ(state().Setup.RecordTime, 333);
    EXPECT_EQ(state().RecordFileName, QStringLiteral("part.rec"));

    // Clearing the messages lets the next check count only what the second load reports.
    ui.clear();
    LoadRecording(state(), QString());
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_EQ(state().RecordFileName, QStringLiteral("part.rec")) << "an empty path does nothing";
}

// The record data file has no header of its own: headers and a summary that
// no run writes make it damaged, and nothing of the recording is loaded.
TEST_F(RecordingFilesTest, ARecordFileWithImpossibleHeadersIsRefused)
{
    // With three samples each, take 1 fills records 101 to 103 and take 2 records 104 to 106. The
    // replaced headers below depart from these numbers.
    const std::vector<Sample> three{{0, {1, 0, 0, 0}}, {1, {2, 0, 0, 0}}, {2, {3, 0, 0, 0}}};
    // The lambda returns the builder by value, although take() returns a reference: each case gets
    // its own copy, and nothing refers to the temporary once the call is over.
    const auto run = [&] { return RecordingBuilder().take(three).take(three); };
    QByteArray noise(4800, '\0');
    // A fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(43);
    for (char& byte : noise)
        byte = static_cast<char>(random() & 0xFF);
    struct Case {
        const char* what;
        QByteArray data;
        bool refused;
    };
    // Most replaced headers break one rule and keep the rest valid. For the gap, take 2 starts at
    // 105 although take 1 ends at 103; for samples outside the file, it ends at 107 although the
    // last record is 106. The day's time limit is inclusive: 100000 is accepted and 100001
    // refused.
    const Case cases[] = {
        {"a complete run", run().summary(2, 3, 36527, 100000).bytes(), false},
        {"a run still open", run().bytes(), false},
        {"no take yet", RecordingBuilder().bytes(), false},
        {"random bytes", noise, true},
        {"fewer records than headers and summary", RecordingBuilder().bytes().left(2399), true},
        {"cycle 0", run().summary(2, 0, 36527, 0).bytes(), true},
        {"negative cycle", run().summary(2, -38699, 36527, 0).bytes(), true},
        {"a summary of other takes", run().summary(830, 1, 36527, 0).bytes(), true},
        {"a summary day beyond the calendar", run().summary(2, 1, 79118000, 0).bytes(), true},
        {"a summary time beyond the day", run().summary(2, 1, 36527, 100001).bytes(), true},
        {"a take day before the calendar", run().header(2, {{2, 104, 106, -700000, 0}, 0}).bytes(), true},
        {"a take time before the day", run().header(1, {{1, 101, 103, 36526, 0}, -1}).bytes(), true},
        {"takes out of order", run().header(1, {{2, 101, 103, 36526, 0}, 0}).bytes(), true},
        {"a gap between takes", run().header(2, {{2, 105, 106, 36526, 0}, 0}).bytes(), true},
        {"samples outside the file", run().header(2, {{2, 104, 107, 36526, 0}, 0}).bytes(), true},
        {"a take after an empty header", run().header(1, kEmptyRecord).bytes(), true},
        {"an empty header with values", run().header(3, {{-1, 5, 0, 0, 0}, 0}).bytes(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.clear();
        makeRecording(QStringLiteral("new"), c.data, 9);
        // The reset has to follow makeRecording, which fills the definitions. An accepted case
        // before this one also leaves its setup and file name behind.
        state().Setup = RecordSetup{};
        state().definitions.RecMsgDefs = {};
        state().RecordFileName = QStringLiteral("old.rec");
        LoadRecording(state(), path(QStringLiteral("new.grh")));
        if (!c.refused) {
            EXPECT_TRUE(ui.messages().empty());
            EXPECT_EQ(state().RecordFileName, QStringLiteral("new.grh"));
            continue;
        }
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_EQ(ui.messages()[0].title, QStringLiteral("Load error"));
        EXPECT_EQ(ui.messages()[0].text, QStringLiteral("The record file:\r") + path(QStringLiteral("new.rec"))
                                             + QStringLiteral("\r is damaged. The recording was not loaded."));
        // The setup and definition files are valid and hold 9 records and one definition. Finding
        // the old name, the default count and no definitions shows that the data is checked before
        // any of the state changes.
        EXPECT_EQ(state().RecordFileName, QStringLiteral("old.rec"));
        EXPECT_EQ(state().Setup.Records, RecordSetup{}.Records);
        EXPECT_TRUE(state().definitions.RecMsgDefs.empty());
    }
}

TEST_F(RecordingFilesTest, FilesAreFoundWhateverTheCaseOfTheirExtension)
{
    makeRecording(QStringLiteral("Upper"), RecordingBuilder().bytes(), 4);
    // The three extensions get different spellings, so trying only all lower or all upper case
    // would miss Upper.Mdf.
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("Upper.grh")), path(QStringLiteral("Upper.GRH"))));
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("Upper.mdf")), path(QStringLiteral("Upper.Mdf"))));
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("Upper.rec")), path(QStringLiteral("Upper.REC"))));
    state().Setup = RecordSetup{};
    state().definitions.RecMsgDefs.clear();
    LoadRecording(state(), path(QStringLiteral("Upper.rec")));
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_EQ(state().Setup.Records, 4);
    EXPECT_EQ(state().definitions.RecMsgDefs.size(), 1u);
}

TEST_F(RecordingFilesTest, SaveCarriesTheRecordDataOverWithoutTouchingTheCurrentFiles)
{
    const QByteArray data =
        RecordingBuilder().take({{0, {1, 2, 3, 4}}, {1, {5, 6, 7, 8}}}).summary(1, 1, 36526, 0).bytes();
    makeRecording(QStringLiteral("run"), data);
    // Loading makes run the current recording, which is where SaveRecording finds the data to
    // carry over.
    LoadRecording(state(), path(QStringLiteral("run.grh")));

    // Saving under its own name copies and deletes nothing.
    SaveRecording(state(), path(QStringLiteral("run.rec")));
    EXPECT_EQ(readBytes(path(QStringLiteral("run.rec"))), data);

    // A new name gets a copy; an older file of that name is replaced.
    writeBytes(path(QStringLiteral("copy.rec")), "stale");
    // The count is changed in the state only, so the 9 read from copy.grh below proves that the
    // setup is written from the state and not copied from run.grh.
    state().Setup.Records = 9;
    // The extension given plays no part in naming the files: copy.xyz leads to copy.rec, copy.grh
    // and copy.mdf, yet RecordFileName keeps copy.xyz.
    SaveRecording(state(), path(QStringLiteral("copy.xyz")));
    EXPECT_EQ(readBytes(path(QStringLiteral("copy.rec"))), data);
    EXPECT_EQ(readBytes(path(QStringLiteral("run.rec"))), data);
    EXPECT_EQ(readRecordSetupFile(path(QStringLiteral("copy.grh"))).Records, 9);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("copy.mdf"))));
    EXPECT_EQ(state().RecordFileName, QStringLiteral("copy.xyz"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("copy.REC"))));

    // The same file reached through a link is still the same file.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("copy.rec")), path(QStringLiteral("alias.rec"))));
    // The current data is copy.rec and the target is alias.rec. Their names differ, so comparing
    // paths as text would not show that both are one file.
    SaveRecording(state(), path(QStringLiteral("alias.grh")));
    EXPECT_EQ(readBytes(path(QStringLiteral("copy.rec"))), data);

    // Without a current record data file, an older one of the new name goes.
    state().RecordFileName.clear();
    writeBytes(path(QStringLiteral("fresh.rec")), "older recording");
    SaveRecording(state(), path(QStringLiteral("fresh.grh")));
    // Left in place, the older data would be taken for part of the recording just saved under this
    // title.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("fresh.rec"))));
}

TEST_F(RecordingFilesTest, SaveThatCannotWriteRaisesAndLeavesTheCurrentRecording)
{
    makeRecording(QStringLiteral("here"), RecordingBuilder().bytes());
    LoadRecording(state(), path(QStringLiteral("here.grh")));
    // The folder does not exist, so writing fails. The file name must change only after a save has
    // succeeded, or the state would point to a recording that is not there.
    EXPECT_THROW(SaveRecording(state(), path(QStringLiteral("missing/folder/x.grh"))), RecordingFileError);
    EXPECT_EQ(state().RecordFileName, QStringLiteral("here.grh"));
}

} // namespace
} // namespace korvane::test
