// The recorder as the composition root installs it: over the state it is
// handed, its keys travel with the settings and it names the current recording.
#include "recorder_fixture.h"

#include "recorder/definition_file.h"
#include "recorder/windows/recorder_install.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/user_settings.h"
#include "shell/forms/subsystem_forms.h"

namespace korvane::test {
namespace {

// Installs the recorder into program-wide services and takes it out again after each test.
class RecorderInstallTest : public IsolatedTest, public RecorderFixture {
protected:
    RecorderInstallTest() : RecorderFixture(env) {}
    void TearDown() override
    {
        // The installed services work on the fixture's state, which ends with the test. TearDown()
        // runs before the fixture is destroyed, so they are reset while that state still exists.
        shell::resetNeighbourServices();
        shell::installFormFactory(shell::FormId::RecMsgDefFrm, {});
        shell::resetProgramState();
    }
};

TEST_F(RecorderInstallTest, TheHandedStateTravelsWithTheSettings)
{
    // Has to come before ReadSettings(), so that the recorder's keys are known when the settings
    // file is read.
    recorder::installRecorder(state());
    writeTextFile(shell::settingsFile().toStdString(),
                  "[Startup]\r\nRecMsgDefPath=/defs/a.mdf\r\n[MSGrecord]\r\nFilePath=/rec/\r\nFileName=run.rec\r\n");
    shell::ReadSettings();
    EXPECT_EQ(state().RecMsgDefPath, QStringLiteral("/defs/a.mdf"));
    EXPECT_EQ(state().RecordDir, QStringLiteral("/rec/"));
    EXPECT_EQ(state().RecordFileName, QStringLiteral("run.rec"));
    // The current recording is the folder and the file name joined as they stand, so RecordDir
    // needs its closing slash; with the name cleared, the folder alone remains.
    EXPECT_EQ(shell::recorderServices().CurrentRecording(), QStringLiteral("/rec/run.rec"));

    state().RecordDir = QStringLiteral("/other/");
    state().RecordFileName.clear();
    ASSERT_TRUE(shell::WriteSettings());
    const std::string stored = readTextFile(shell::settingsFile().toStdString());
    // An empty file name is still written, as a key without a value.
    EXPECT_NE(stored.find("[MSGrecord]\r\nFilePath=/other/\r\nFileName=\r\n"), std::string::npos) << stored;
    EXPECT_EQ(shell::recorderServices().CurrentRecording(), QStringLiteral("/other/"));
}

// The services load into the handed state and wait for its own run only:
// another recorder's state keeps its definitions and its run holds nothing.
TEST_F(RecorderInstallTest, LoadingGoesIntoTheHandedStateAndWaitsForItsOwnRun)
{
    recorder::installRecorder(state());
    recorder::RecorderState other;
    other.definitions.RecMsgDefs = {recorder::RecMsgDef{0x181, QStringLiteral("axis"), {variable("v", 0, 15)}}};
    // Only the definitions are put on disk. Loading a.rec finds them in a.mdf beside it, although
    // no a.rec was written.
    ASSERT_EQ(recorder::SaveDefinitionFile(other.definitions, path(QStringLiteral("a.mdf")), false, false, true), 0);
    // Emptied after saving, so definitions loaded into the wrong state would show up here.
    other.definitions.RecMsgDefs.clear();
    // An armed run in another state must not hold up the load that follows.
    other.capture.RecordState = recorder::StateArm;

    shell::recorderServices().LoadRecording(path(QStringLiteral("a.rec")));
    EXPECT_EQ(shell::recorderServices().CurrentRecording(), path(QStringLiteral("a.rec")));
    ASSERT_EQ(state().definitions.RecMsgDefs.size(), 1u);
    EXPECT_EQ(state().definitions.RecMsgDefs[0].Name, QStringLiteral("axis"));
    EXPECT_TRUE(other.definitions.RecMsgDefs.empty());

    // Now the handed state's own run is open, so loading b.rec must be refused and a.rec stay
    // current.
    state().capture.RecordState = recorder::StateArm;
    ui.clear();
    shell::recorderServices().LoadRecording(path(QStringLiteral("b.rec")));
    EXPECT_EQ(shell::recorderServices().CurrentRecording(), path(QStringLiteral("a.rec"))) << "its own run is open";
    EXPECT_EQ(messageTitles(), QStringList{QStringLiteral("Load error")});
    EXPECT_TRUE(ui.messages()[0].text.contains(path(QStringLiteral("b.rec")))) << "the box names what was not loaded";
    ui.clear();
    shell::recorderServices().LoadRecording(path(QStringLiteral("a.rec")));
    EXPECT_TRUE(ui.messages().empty()) << "the run's own recording is current already";
    // Ends the pretended run before TearDown() resets the services and the program state.
    state().capture.RecordState = recorder::StateFinish;
}

} // namespace
} // namespace korvane::test
