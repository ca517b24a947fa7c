// The recorder in the composed program: a workspace loaded from the main
// window while a take of the simulated bus runs, and the header of the page
// that the recorder window prints after the main window's workspace commands.
#include "composed_program_fixture.h"
#include "pdf_text.h"
#include "recorder_fixture.h"
#include "recording_builder.h"

#include "recorder/record_file.h"
#include "recorder/recording_files.h"
#include "recorder/windows/rec_graphic_frm.h"
#include "shell/core/file_paths.h"
#include "shell/core/neighbour_services.h"
#include "sim/bus_tap.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QPushButton>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace korvane::test {
namespace {

using namespace std::chrono_literals;
using recorder::RecGraphicFrm;

constexpr std::uint32_t kId = 0x3A5;
constexpr std::int32_t kRecordTime = 100;   // ms

class RecorderProgramTest : public ComposedProgramTest {
protected:
    void TearDown() override
    {
        source.reset();
        ComposedProgramTest::TearDown();
    }

    QString folder(const QString& name) const
    {
        const QString dir = QString::fromStdString((env.root() / name.toStdString()).string());
        QDir().mkpath(dir);
        return dir + u'/';
    }

    // A recording of the message kId (every frame a trigger, word 0 a mark):
    // its setup and definitions, and one take of `marks` on `date` when there are any.
    static void writeRecording(const QString& setupFile, const std::vector<std::int32_t>& marks = {},
                               std::int32_t date = 36526)
    {
        recorder::RecorderState files;
        recorder::RecMsgValue mark = variable(QStringLiteral("mark"), 0, 15);
        mark.TraceNo = 1;
        mark.GraphMode = recorder::TraceFull;
        mark.TriggerEdge = recorder::TriggerOff;
        files.definitions.RecMsgDefs = {recorder::RecMsgDef{kId, QStringLiteral("stream"), {mark}}};
        files.Setup.RecordTime = kRecordTime;
        recorder::SaveRecording(files, setupFile);
        if (marks.empty())
            return;
        std::vector<Sample> samples;
        for (std::int32_t m : marks)
            samples.push_back({static_cast<std::int32_t>(samples.size()), {m, 0, 0, 0}});
        RecordingBuilder().take(samples, date).summary(1, 1, date, 50000).write(
            shell::DirectoryOfPath(setupFile) + shell::FileTitleOfPath(setupFile) + QStringLiteral(".rec"));
    }

    // The recorder window from the main window's menu, its tick run by the test.
    RecGraphicFrm* openRecorder()
    {
        window->menuEntry(shell::MenuRecorder)->trigger();
        auto* w = dynamic_cast<RecGraphicFrm*>(window->form(shell::FormId::RecGraphicFrm));
        if (w) {
            w->RefreshTimer().stop();
            w->RefreshTimer_Timer();
        }
        return w;
    }
    void loadRecord(RecGraphicFrm& w, const QString& setupFile)
    {
        ui.answerFile(setupFile);
        w.RecordLoadCom()->click();
    }

    // One pass of the main loop's capture step.
    static void pass() { shell::recorderServices().RecordMessages(); }
    // A frame of kId with its mark from the test's node, `after` from now, and the pass that takes it.
    void put(std::int16_t mark, platform::Nanoseconds after = 0ms)
    {
        if (!source)
            source = std::make_unique<sim::BusTap>(chain->bus(), ModuleDescription{}.bitRate * 1e3);
        if (after > 0ms)
            chain->step(after);
        sim::CanFrame frame;
        frame.id = kId;
        frame.dlc = 8;
        frame.data = {static_cast<std::uint8_t>(mark), static_cast<std::uint8_t>(mark >> 8), 0, 0, 0, 0, 0, 0};
        source->send(frame);
        chain->settle();
        pass();
    }

    // The marks of the takes in a record data file, take by take.
    static std::vector<std::vector<std::int32_t>> marksIn(const QString& dataFile)
    {
        static const std::vector<recorder::RecFileRecord> kNoSamples;
        std::vector<std::vector<std::int32_t>> marks;
        recorder::RecordFileReader reader(dataFile);
        if (!reader.isOpen())
            return marks;
        for (const recorder::TakeHeader& take : reader.takes()) {
            std::vector<std::int32_t>& inTake = marks.emplace_back();
            for (const recorder::RecFileRecord& sample : reader.samples(take).value_or(kNoSamples))
                inTake.push_back(sample.Data[0]);
        }
        return marks;
    }
    // The program's recorder as its window works on it.
    static const recorder::RecorderState& recording(const RecGraphicFrm& w) { return w.printedPage().state; }

    QStringList messageTexts(const QString& title) const
    {
        QStringList texts;
        for (const shell::MessageRequest& m : ui.messages())
            if (m.title == title)
                texts << m.text;
        return texts;
    }

    std::unique_ptr<sim::BusTap> source;
};

// A workspace whose recording is another one (still there, or gone since it
// was saved) or the take's own (saved while the take runs) loaded with
// File > Load while a take runs: the take stays the window's recording, its
// setup and definitions unchanged, and Save Record afterwards saves the take's
// data; another recording that is there is named as not loaded, the take's
// own loads silently as nothing.
TEST_F(RecorderProgramTest, AWorkspaceLoadedDuringATakeLeavesTheTakeItsRecording)
{
    connect();
    RecGraphicFrm* w = openRecorder();
    ASSERT_NE(w, nullptr) << "the recorder window is the real one";
    for (const QString& run : {QStringLiteral("there"), QStringLiteral("gone"), QStringLiteral("own")}) {
        SCOPED_TRACE(run.toStdString());
        const QString other = folder(run + QStringLiteral("/other"));
        const QString takes = folder(run + QStringLiteral("/takes"));
        const QString work = folder(run + QStringLiteral("/Work"));
        writeRecording(other + QStringLiteral("other.grh"), {91, 92, 93, 94, 95});
        writeRecording(takes + QStringLiteral("base.grh"));

        const QString workspace = work + QStringLiteral("ws/ws.vok");
        const auto saveWorkspace = [&] {
            shell::shared().WorkDir = work.chopped(1);
            ui.answerFile(work + QStringLiteral("ws.vok"));
            window->menuEntry(shell::MenuFileSave)->trigger();
            ASSERT_TRUE(QFileInfo::exists(workspace));
        };
        // The workspace is saved naming the other recording.
        loadRecord(*w, other + QStringLiteral("other.grh"));
        ASSERT_EQ(recording(*w).RecordDir, other);
        if (run != QStringLiteral("own"))
            saveWorkspace();
        if (run == QStringLiteral("gone")) {
            for (const char* ext : {"grh", "mdf", "rec"})
                ASSERT_TRUE(QFile::remove(other + QStringLiteral("other.") + QLatin1String(ext)));
        }

        // A take of the test node's frames runs in the folder of the recording loaded last.
        loadRecord(*w, takes + QStringLiteral("base.grh"));
        w->RefreshTimer_Timer();
        ASSERT_TRUE(w->RecordStartCom()->isEnabled());
        w->RecordStartCom()->click();
        for (int passes = 0; passes < 5 && !recording(*w).capture.busy(); ++passes)
            pass();
        for (std::int16_t mark : {1, 2, 3})
            put(mark);
        ASSERT_EQ(recording(*w).capture.RecordState, recorder::StateRecordTake);
        const QString takeFile = takes + QStringLiteral("RECORD.rec");
        w->RefreshTimer_Timer();
        ASSERT_EQ(w->recordInfo().fileName.toStdString(), "RECORD.rec");
        if (run == QStringLiteral("own"))
            saveWorkspace();
        const recorder::RecordSetup setupBefore = recording(*w).Setup;
        const recorder::RecMsgDefList definitionsBefore = recording(*w).definitions.RecMsgDefs;

        ui.clear();
        ASSERT_FALSE(shell::shared().WorkspaceChanged);
        ui.answerFile(workspace);
        window->menuEntry(shell::MenuFileLoad)->trigger();
        ASSERT_EQ(window->SavePath, workspace) << "the workspace was loaded";
        const QStringList refusals = messageTexts(QStringLiteral("Load error"));
        if (run == QStringLiteral("there")) {
            ASSERT_EQ(refusals.size(), 1);
            EXPECT_TRUE(refusals[0].contains(other + QStringLiteral("other.grh"))) << refusals[0].toStdString();
        } else {
            EXPECT_TRUE(refusals.isEmpty());
        }
        EXPECT_EQ(ui.messages().size(), static_cast<std::size_t>(refusals.size()));
        w->RefreshTimer_Timer();
        EXPECT_EQ(w->recordInfo().fileName.toStdString(), "RECORD.rec") << "the window shows the take";
        EXPECT_EQ(recording(*w).RecordDir.toStdString(), takes.toStdString());
        EXPECT_EQ(recording(*w).Setup.RecordTime, setupBefore.RecordTime) << "the take's setup";
        EXPECT_EQ(recording(*w).Setup.Records, setupBefore.Records);
        EXPECT_TRUE(recording(*w).definitions.RecMsgDefs == definitionsBefore) << "the take's definitions";

        // The take goes on into its own file and ends with a frame past its time.
        put(4);
        put(5, std::chrono::milliseconds(kRecordTime + 50));
        for (int passes = 0; passes < 5 && recording(*w).capture.busy(); ++passes)
            pass();
        ASSERT_FALSE(recording(*w).capture.RecordRunning);
        const std::vector<std::vector<std::int32_t>> taken{{1, 2, 3, 4}};
        ASSERT_EQ(marksIn(takeFile), taken);

        w->RefreshTimer_Timer();
        EXPECT_EQ(w->recordInfo().fileName.toStdString(), "RECORD.rec");
        const QString saved = folder(run + QStringLiteral("/saved"));
        ui.answerFile(saved + QStringLiteral("mine.grh"));
        w->RecordSaveCom()->click();
        EXPECT_EQ(marksIn(saved + QStringLiteral("mine.rec")), taken) << "Save Record saves the take's data";
        EXPECT_EQ(w->recordInfo().fileName.toStdString(), "mine.grh");
        EXPECT_TRUE(messageTexts(QStringLiteral("Save Record")).isEmpty());
    }
}

// File > Load of a workspace naming another recording while the recorder
// window is open: the window draws that recording's take, its date and
// curves, as Refresh Graph then shows it (and as the printout and the export
// take it).
TEST_F(RecorderProgramTest, AWorkspaceNamingAnotherRecordingIsDrawnInTheOpenWindow)
{
    const QString takes = folder(QStringLiteral("takes"));
    const QString work = folder(QStringLiteral("Work"));
    writeRecording(takes + QStringLiteral("named.grh"), {10, 40, 70, 100}, 36600);
    writeRecording(takes + QStringLiteral("shown.grh"), {90, 60, 30, 0}, 36526);
    RecGraphicFrm* w = openRecorder();
    ASSERT_NE(w, nullptr) << "the recorder window is the real one";
    w->RecordLst()->item(1)->setSelected(true);   // "Show Record 01"
    loadRecord(*w, takes + QStringLiteral("named.grh"));
    w->RefreshTimer_Timer();
    const recorder::RecordInfoLabels namedLabels = w->recordInfo();
    shell::shared().WorkDir = work.chopped(1);
    ui.answerFile(work + QStringLiteral("ws.vok"));
    window->menuEntry(shell::MenuFileSave)->trigger();
    const QString workspace = work + QStringLiteral("ws/ws.vok");
    ASSERT_TRUE(QFileInfo::exists(workspace));

    loadRecord(*w, takes + QStringLiteral("shown.grh"));
    w->RefreshTimer_Timer();
    ASSERT_NE(w->recordInfo().dateTime, namedLabels.dateTime) << "the two takes tell apart";
    const QImage shownCanvas = w->view().canvas().copy();

    ui.clear();
    ui.answerFile(workspace);
    window->menuEntry(shell::MenuFileLoad)->trigger();
    ASSERT_EQ(window->SavePath, workspace) << "the workspace was loaded";
    ASSERT_EQ(recording(*w).RecordFileName, QStringLiteral("named.grh"));
    w->RefreshTimer_Timer();
    const recorder::RecordInfoLabels afterLoad = w->recordInfo();
    const QImage afterLoadCanvas = w->view().canvas().copy();
    EXPECT_EQ(afterLoad, namedLabels) << "name, takes and date of the named recording";
    EXPECT_NE(afterLoadCanvas, shownCanvas) << "the previous take's curves are gone";

    w->findChild<QPushButton*>(QStringLiteral("RefreshGraphCom"))->click();
    w->RefreshTimer_Timer();
    EXPECT_EQ(w->recordInfo(), afterLoad);
    EXPECT_TRUE(w->view().canvas() == afterLoadCanvas) << "Refresh Graph draws what the load drew";
}

// Save Record's dialog may give the name with an upper-case extension while
// the files are written in lower case: a workspace naming `take1.GRH` loads
// the recording `take1.grh` with File > Load, its setup and its definitions,
// and keeps the name as it was given.
TEST_F(RecorderProgramTest, AWorkspaceNamingItsRecordingInAnotherCaseLoadsIt)
{
    const QString takes = folder(QStringLiteral("takes"));
    const QString work = folder(QStringLiteral("Work"));
    writeRecording(takes + QStringLiteral("base.grh"));
    {
        recorder::RecorderState files;
        files.Setup.Records = 2;
        files.Setup.RecordTime = 60000;
        files.definitions.RecMsgDefs = {recorder::RecMsgDef{0x181, QStringLiteral("axis one"),
                                                            {variable(QStringLiteral("speed"), 16, 31)}}};
        recorder::SaveRecording(files, takes + QStringLiteral("take1.grh"));
        RecordingBuilder().take({{0, {7, 0, 0, 0}}}).summary(1, 1, 36526, 50000).write(takes + QStringLiteral("take1.rec"));
    }
    ASSERT_TRUE(QFileInfo(takes + QStringLiteral("take1.grh")).isFile());
    ASSERT_FALSE(QFileInfo::exists(takes + QStringLiteral("take1.GRH")));

    RecGraphicFrm* w = openRecorder();
    ASSERT_NE(w, nullptr) << "the recorder window is the real one";
    loadRecord(*w, takes + QStringLiteral("take1.GRH"));
    ASSERT_EQ(recording(*w).RecordFileName, QStringLiteral("take1.GRH"));
    shell::shared().WorkDir = work.chopped(1);
    ui.answerFile(work + QStringLiteral("ws.vok"));
    window->menuEntry(shell::MenuFileSave)->trigger();
    const QString workspace = work + QStringLiteral("ws/ws.vok");
    ASSERT_TRUE(QFileInfo::exists(workspace));

    // Another recording is the current one when the workspace is loaded.
    loadRecord(*w, takes + QStringLiteral("base.grh"));
    ASSERT_EQ(recording(*w).Setup.RecordTime, kRecordTime);
    ui.clear();
    ui.answerFile(workspace);
    window->menuEntry(shell::MenuFileLoad)->trigger();
    ASSERT_EQ(window->SavePath, workspace) << "the workspace was loaded";
    EXPECT_TRUE(ui.messages().empty()) << (ui.messages().empty() ? "" : ui.messages()[0].text.toStdString());
    const recorder::RecorderState& loaded = recording(*w);
    EXPECT_EQ(loaded.RecordDir, takes);
    EXPECT_EQ(loaded.RecordFileName, QStringLiteral("take1.GRH")) << "the name as given";
    EXPECT_EQ(loaded.Setup.Records, 2);
    EXPECT_EQ(loaded.Setup.RecordTime, 60000);
    ASSERT_EQ(loaded.definitions.RecMsgDefs.size(), 1u);
    EXPECT_EQ(loaded.definitions.RecMsgDefs[0].Name, QStringLiteral("axis one"));
    EXPECT_EQ(loaded.definitions.RecMsgDefs[0].ID, 0x181);
}

// The recorder window's Print Graph through the program's page header: the
// project is the workspace folder's name and the file text the workspace
// file's name, as File > New and File > Save leave them.
TEST_F(RecorderProgramTest, ThePrintedPageHeaderNamesTheWorkspace)
{
    const QString recordings = folder(QStringLiteral("recordings"));
    writeRecording(recordings + QStringLiteral("base.grh"), {1, 2, 3});
    const QString work = folder(QStringLiteral("Work"));
    shell::shared().WorkDir = work.chopped(1);
    RecGraphicFrm* w = openRecorder();
    ASSERT_NE(w, nullptr) << "the recorder window is the real one";
    loadRecord(*w, recordings + QStringLiteral("base.grh"));
    w->RefreshTimer_Timer();
    ASSERT_TRUE(w->PrintGraphCom()->isEnabled());
    const QString title = QStringLiteral("VOK-Record: ") + w->MsgDefCbo()->currentText();

    struct Step {
        QString menu;
        std::optional<QString> file;   // the save dialog's answer
        QString project;
        QString fileText;
    };
    const Step steps[] = {
        {shell::MenuFileNew, std::nullopt, QStringLiteral("Projekt : Work"), QStringLiteral("NoName")},
        {shell::MenuFileSave, work + QStringLiteral("Bench7.vok"), QStringLiteral("Projekt : Bench7"),
         QStringLiteral("Bench7.vok")},
        {shell::MenuFileNew, std::nullopt, QStringLiteral("Projekt : Bench7"), QStringLiteral("NoName")},
    };
    const QString pages = folder(QStringLiteral("pages"));
    int page = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.menu.toStdString() + " " + step.fileText.toStdString());
        if (step.file)
            ui.answerFile(*step.file);
        window->menuEntry(step.menu)->trigger();
        const QString pdf = pages + QStringLiteral("page%1.pdf").arg(++page);
        ui.setPrintFile(pdf);
        ui.answerPrintDialog(true);
        w->PrintGraphCom()->click();
        ASSERT_TRUE(ui.messages().empty());
        // Project, version and time, file text, the page's foot, then the title.
        const QStringList texts = pdfTexts(pdf);
        ASSERT_GE(texts.size(), 5) << texts.join(u'|').toStdString();
        EXPECT_EQ(texts[0].toStdString(), step.project.toStdString());
        EXPECT_EQ(texts[2].toStdString(), step.fileText.toStdString());
        EXPECT_EQ(texts[4].toStdString(), title.toStdString());
    }
    EXPECT_EQ(window->SavePath, QStringLiteral("NoName"));
}

} // namespace
} // namespace korvane::test
