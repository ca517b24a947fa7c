// A record run of the driven axis's process-data reply while the start-up or
// tuning window switches the axis off at the program's end: the recorder's
// object takes the reply's identifier, yet the close still sees the reply
// that shows the axis off, and the recording keeps that reply too.
#include "driven_axis_fixture.h"

#include "recorder/capture.h"
#include "recorder/record_file.h"
#include "recorder/recording_files.h"
#include "recorder/windows/rec_graphic_frm.h"
#include "shell/core/neighbour_services.h"
#include "support/startup_timers.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace korvane::test {
namespace {

using namespace std::chrono_literals;

enum class Driver { StartupWindow, TuningWindow };

std::string PrintToString(Driver d) { return d == Driver::StartupWindow ? "StartupWindow" : "TuningWindow"; }

class RecordedReplyTest : public DrivenAxisTest, public testing::WithParamInterface<Driver> {
protected:
    void switchOn()
    {
        if (GetParam() == Driver::StartupWindow)
            startup_ = &axisOnInStartupWindow();
        else
            tuning_ = &axisOnInTuningWindow();
        shell::shared().WorkspaceChanged = false;
    }
    // One cycle of the driving window, then a pass of the main loop's capture step.
    void tick()
    {
        if (startup_) {
            runStartupTimers(*chain, *startup_, 1);
        } else {
            chain->step(200ms);
            tuning_->PLCTimer_Timer();
        }
        chain->settle();
        pass();
    }
    static void pass() { shell::recorderServices().RecordMessages(); }

    // A run armed in the recorder window (from its menu) on the axis's reply,
    // one take of 100 ms that starts at the first reply showing the axis off.
    const recorder::RecorderState& armRecordOfTheReply()
    {
        const QString dir = QString::fromStdString((env.root() / "rec").string()) + u'/';
        QDir().mkpath(dir);
        recorder::RecorderState files;
        recorder::RecMsgValue on;
        on.Name = QStringLiteral("on");
        on.FirstBit = 7;
        on.LastBit = 7;
        on.Factor = 1;
        on.TriggerEdge = recorder::TriggerEqual;
        on.TriggerLevel = 0;
        files.definitions.RecMsgDefs = {recorder::RecMsgDef{kReplyId, QStringLiteral("reply"), {on}}};
        files.Setup.RecordTime = 100;
        recorder::SaveRecording(files, dir + QStringLiteral("reply.grh"));

        window->menuEntry(shell::MenuRecorder)->trigger();
        auto* w = dynamic_cast<recorder::RecGraphicFrm*>(window->form(shell::FormId::RecGraphicFrm));
        EXPECT_NE(w, nullptr) << "the recorder window is the real one";
        w->RefreshTimer().stop();   // the test runs the capture's passes
        ui.answerFile(dir + QStringLiteral("reply.grh"));
        w->RecordLoadCom()->click();
        w->RecordStartCom()->click();
        const recorder::RecorderState& state = w->printedPage().state;
        for (int passes = 0; passes < 5 && !state.capture.busy(); ++passes)
            pass();
        return state;
    }

    // The reply frames the module sent since the wire was cleared, as the
    // recorder stores their data words.
    std::vector<std::array<std::int32_t, 4>> repliesOnTheWire()
    {
        std::vector<std::array<std::int32_t, 4>> replies;
        for (const WireEntry& e : chain->wire()) {
            if (e.fromAdapter || e.frame.remote || e.frame.id != kReplyId)
                continue;
            std::array<std::int32_t, 4> words{};
            for (std::size_t n = 0; n < words.size(); ++n)
                words[n] = static_cast<std::int16_t>(e.frame.data[2 * n] | e.frame.data[2 * n + 1] << 8);
            replies.push_back(words);
        }
        return replies;
    }
    static std::vector<std::array<std::int32_t, 4>> takeOf(const QString& dataFile)
    {
        std::vector<std::array<std::int32_t, 4>> samples;
        recorder::RecordFileReader reader(dataFile);
        const std::vector<recorder::TakeHeader> takes = reader.takes();
        if (takes.size() != 1)
            return samples;
        for (const recorder::RecFileRecord& r : reader.samples(takes.front()).value_or(std::vector<recorder::RecFileRecord>{}))
            samples.push_back({r.Data[0], r.Data[1], r.Data[2], r.Data[3]});
        return samples;
    }

    startup_tuning::VOKStartupFrm* startup_ = nullptr;
    startup_tuning::TuningFrm* tuning_ = nullptr;
};

TEST_P(RecordedReplyTest, TheCloseSeesTheOffReplyAndTheRecordKeepsIt)
{
    switchOn();
    const recorder::RecorderState& recording = armRecordOfTheReply();
    for (int cycle = 0; cycle < 3; ++cycle)
        tick();
    ASSERT_TRUE(recording.capture.RecordRunning);
    ASSERT_EQ(recording.capture.RecordState, recorder::StateWaitTrigger) << "no trigger while the axis runs";
    EXPECT_TRUE(moduleEnabled());

    // File > Exit, nothing to save; the start-up window asks before it closes.
    chain->clearWire();
    ui.clear();
    std::vector<QString> asked;
    if (startup_) {
        ui.answerMessage(shell::MsgResult::Ok);
        asked.push_back(QStringLiteral("Close Startup window"));
    }
    EXPECT_TRUE(window->close());
    EXPECT_EQ(messageTitles(), asked) << "the off reply was seen: nothing is asked about the axis";
    for (const shell::MessageRequest& m : ui.messages())
        EXPECT_FALSE(m.text.contains(QStringLiteral("may still be enabled"))) << m.text.toStdString();
    EXPECT_TRUE(lastReplyShowsTheAxisOff());
    EXPECT_TRUE(ui.allAnswersUsed());

    // The run goes on to its take, which starts at the first reply showing the axis off.
    for (int step = 0; step < 100 && recording.capture.RecordRunning; ++step) {
        chain->step(10ms);
        pass();
    }
    ASSERT_FALSE(recording.capture.RecordRunning) << "the take was recorded";
    const std::vector<std::array<std::int32_t, 4>> take = takeOf(recording.RecordDir + recording.RecordFileName);
    std::optional<std::array<std::int32_t, 4>> firstOff;
    for (const auto& reply : repliesOnTheWire())
        if ((reply[0] & kEnableBit) == 0) {
            firstOff = reply;
            break;
        }
    ASSERT_TRUE(firstOff.has_value());
    ASSERT_GE(take.size(), 5u) << "every 10 ms reply of 100 ms";
    EXPECT_EQ(take.front(), *firstOff) << "the off reply the close saw is the take's first sample";
    for (const auto& sample : take)
        EXPECT_EQ(sample[0] & kEnableBit, 0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, RecordedReplyTest, testing::Values(Driver::StartupWindow, Driver::TuningWindow),
                         [](const testing::TestParamInfo<Driver>& info) { return PrintToString(info.param); });

} // namespace
} // namespace korvane::test
