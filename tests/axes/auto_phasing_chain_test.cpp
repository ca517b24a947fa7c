// Resolver auto-phasing end to end: the process writes its commands through
// the whole chain to the simulated module, the program's device poll reads
// the module's status words, and the process follows them as the display
// refresh drives it, down to the offset question and its write.

#include "monitor_chain_fixture.h"

#include "axes/auto_phasing.h"
#include "shell/core/program_state.h"
#include "shell/core/text_tables.h"
#include "support/ui_meanwhile.h"

#include <functional>

namespace korvane::test {
namespace {

using axes::AutoPhasing;
using shell::MsgResult;

// Drives one AutoPhasing object against the simulated module and checks both ends: what the view
// shows and what the module, the device image and the workspace hold. Commands go out
// synchronously through startOrFinish() and abort(), while progress comes back only when a poll
// has read the status and check() has acted on it, which is what runUntil() alternates. Most tests
// reach the hold with startAndHold(), queue an answer for the offset question, then call finish().
// The answer has to be queued first, because the question opens inside that call. The list `taken`
// records which axes reported an accepted offset.
class AutoPhasingChainTest : public MonitorChainTest {
protected:
    void SetUp() override
    {
        MonitorChainTest::SetUp();
        shell::InitErrorTexts();
        attach();
        shell::shared().DeviceProfile = 100;
        process.offsetTaken = [this](int axis) { taken.push_back(axis); };
    }

    // Poll and check as the main loop and the display timer do, until `done`
    // holds; false when it never did within the hang guard.
    bool runUntil(const std::function<bool()>& done)
    {
        // The condition is tested before each pass, so one that already holds costs no poll. The
        // test after the loop is needed because the last pass may be the one that fulfils it.
        for (int pass = 0; pass < 2000; ++pass) {
            if (done())
                return true;
            pollAfterInterval();
            if (AutoPhasing::running(shell::shared()))
                process.check();
        }
        return done();
    }
    int deviceStep(int axis = 0) { return chain->module().autoPhasing(axis).step(); }
    // The SDO downloads the adapter sent to one object.
    std::size_t writesTo(std::uint16_t index, std::uint8_t sub)
    {
        // On the wire an SDO request carries its command in the top three bits of byte 0, where
        // 0x20 marks the start of a download, then the index low byte first and the sub-index. For
        // 0x2010 the bytes are 0x10 and 0x20, and 0x10 | 0x20 << 8 gives 0x2010. Later segments of
        // a long download have other command bits, so a download counts once.
        std::size_t n = 0;
        for (const WireEntry& e : chain->wire())
            if (e.fromAdapter && e.frame.id == 0x601 && (e.frame.data[0] & 0xE0) == 0x20
                && (e.frame.data[1] | e.frame.data[2] << 8) == index && e.frame.data[3] == sub)
                ++n;
        return n;
    }
    // Starts axis `axis` and follows it until the device holds for the finish command.
    void startAndHold(int axis = 0)
    {
        // The current count of missed passes goes in as the baseline, so that silence from before
        // the start is not held against this measurement.
        process.startOrFinish(axis, actual().PassesWithoutDevice);
        // AutoPhaseAxis is one-based because 0 means that nothing is running: axis 0 is stored as
        // 1.
        EXPECT_EQ(shell::shared().AutoPhaseAxis, axis + 1);
        EXPECT_EQ(process.view().startCaption, "&Finish");
        EXPECT_FALSE(process.view().startEnabled);
        EXPECT_FALSE(process.view().otherPagesEnabled);
        // A failing ASSERT leaves only this helper; the calling test goes on, so later failures
        // there may just follow from this one.
        ASSERT_TRUE(runUntil([&] { return process.view().startEnabled; }));
        EXPECT_EQ(process.view().stepText, "Waiting for finish auto phasing");
        EXPECT_TRUE(process.view().abortEnabled);
        EXPECT_EQ(deviceStep(axis), 5);
    }
    // Finishes and follows the measurement to its end.
    void finish()
    {
        // The same call that started the measurement finishes it, because one is now running. The
        // caption returns to Start at once, but the button stays locked until the module has
        // reported the end.
        process.startOrFinish(0, actual().PassesWithoutDevice);
        EXPECT_EQ(process.view().startCaption, "&Start");
        EXPECT_FALSE(process.view().startEnabled);
        ASSERT_TRUE(runUntil([] { return !AutoPhasing::running(shell::shared()); }));
    }
    // Tests call this right after abort() with no pass in between, so the abort itself has to
    // reset the view and not leave that to the next check().
    void expectIdle()
    {
        EXPECT_FALSE(AutoPhasing::running(shell::shared()));
        EXPECT_EQ(process.view().startCaption, "&Start");
        EXPECT_TRUE(process.view().startEnabled);
        EXPECT_FALSE(process.view().abortEnabled);
        EXPECT_TRUE(process.view().otherPagesEnabled);
    }
    // The axes' objects lie 0x10 apart: axis 0 is read at 0x2010 and axis 1 at 0x2020.
    std::int64_t deviceOffset(int axis = 0) { return odNumber(std::uint16_t(0x2010 + 0x10 * axis), 0x0F); }

    // Constructed with the fixture, before SetUp() runs, so actual(), model() and shared() must
    // already be usable then.
    AutoPhasing process{actual().AutoPhaseStatus, shell::model(), shell::shared()};
    std::vector<int> taken;
};

TEST_F(AutoPhasingChainTest, StartProgressAndFinishTakingTheOffset)
{
    process.startOrFinish(0, actual().PassesWithoutDevice);
    EXPECT_EQ(deviceStep(), 1) << "the start command reached the module";
    // Holds each step text once per change, since a text equal to the last entry is not added
    // again.
    std::vector<QString> steps;
    ASSERT_TRUE(runUntil([&] {
        if (steps.empty() || steps.back() != process.view().stepText)
            steps.push_back(process.view().stepText);
        // Closing the main window is refused while it runs.
        EXPECT_FALSE(window->close());
        return process.view().startEnabled;
    }));
    // The status is read on slow passes, so short steps may pass unseen; the hold is always seen.
    EXPECT_EQ(steps.back(), "Waiting for finish auto phasing");
    EXPECT_TRUE(process.view().errorText.isEmpty());
    EXPECT_EQ(process.view().measuredOffset, "0");

    script.answerMessage(MsgResult::Yes);
    finish();
    ASSERT_EQ(script.messages().size(), 1u);
    const shell::MessageRequest question = script.messages()[0];
    EXPECT_EQ(question.title, "New value for resolver angle offset?");
    EXPECT_EQ(question.text,
              "Would you take the new value for resolver offset angle ?\r\r     Old value: 0\r     New value: 1234");
    EXPECT_EQ(question.buttons, shell::MsgButtons::YesNo);
    EXPECT_EQ(question.icon, shell::MsgIcon::Question);
    // An accepted offset has to arrive in three places: the module's own object, the device image
    // and the workspace.
    EXPECT_EQ(deviceOffset(), 1234);
    EXPECT_EQ(shell::model().DeviceAxes[0].ResolverAngleOffset, 1234) << "read back into the device image";
    EXPECT_EQ(shell::model().WorkspaceAxes[0].ResolverAngleOffset, 1234);
    EXPECT_EQ(taken, std::vector<int>{0});
    EXPECT_EQ(process.view().measuredOffset, "1234");
    expectIdle();
    EXPECT_EQ(actual().AutoPhaseStatus[0], 0);
    EXPECT_TRUE(errors().empty());
}

TEST_F(AutoPhasingChainTest, AnsweringNoTakesNothing)
{
    // 77 differs from both the old offset 0 and the measured 1234, so an overwrite from either
    // side would show.
    shell::model().WorkspaceAxes[0].ResolverAngleOffset = 77;
    startAndHold();
    script.answerMessage(MsgResult::No);
    finish();
    EXPECT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(deviceOffset(), 0);
    EXPECT_EQ(shell::model().WorkspaceAxes[0].ResolverAngleOffset, 77);
    EXPECT_TRUE(taken.empty());
    expectIdle();
}

TEST_F(AutoPhasingChainTest, AnOffsetTheDeviceImageHoldsIsNotWrittenAgain)
{
    // Only the device image is preset, not the module. The write is skipped on the strength of the
    // image, yet the workspace still takes the value and the callback still runs.
    shell::model().DeviceAxes[0].ResolverAngleOffset = 1234;
    startAndHold();
    chain->clearWire();
    script.answerMessage(MsgResult::Yes);
    finish();
    EXPECT_EQ(writesTo(0x2010, 0x0F), 0u);
    EXPECT_EQ(shell::model().WorkspaceAxes[0].ResolverAngleOffset, 1234);
    EXPECT_EQ(taken, std::vector<int>{0});
}

TEST_F(AutoPhasingChainTest, EndsWithoutAQuestion)
{
    const struct {
        const char* what;
        std::function<void()> end;
        const char* errorText;
        std::int32_t deviceState;
    } cases[] = {
        {"abort",
         [this] {
             process.abort();
             EXPECT_EQ(deviceStep(), 7) << "the abort command reached the module";
         },
         "Auto phasing terminated", 2},
        {"time-out",
         [this] {
             // The jump covers most of the 30 seconds the module waits; runUntil() polls through
             // the rest, so the process learns of the time-out from the status.
             chain->step(std::chrono::seconds(29));
             ASSERT_TRUE(runUntil([] { return !AutoPhasing::running(shell::shared()); }));
         },
         "Time out during waiting for finish (30sec)", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startAndHold();
        c.end();
        expectIdle();
        EXPECT_EQ(process.view().errorText, c.errorText);
        EXPECT_TRUE(process.view().stepText.isEmpty());
        EXPECT_TRUE(script.messages().empty());
        EXPECT_EQ(deviceOffset(), 0);
        // The module has come to its end meanwhile.
        chain->step(std::chrono::seconds(1));
        // A start value that neither case expects, so a read that stores nothing cannot pass for a
        // result.
        std::int32_t state = -9;
        // The key packs index and sub-index: 0x211101 is object 0x2111, sub-index 1.
        EXPECT_EQ(comm::ReadSdoValue(0x211101, state, 1.0), 0);
        EXPECT_EQ(state, c.deviceState);
    }
}

TEST_F(AutoPhasingChainTest, AbortDuringAnEarlyStep)
{
    process.startOrFinish(0, actual().PassesWithoutDevice);
    // Asks the module directly, because a short step can pass between two status reads and never
    // reach the view.
    ASSERT_TRUE(runUntil([&] { return deviceStep() == 3; }));
    process.abort();
    expectIdle();
    EXPECT_EQ(process.view().errorText, "Auto phasing terminated");
    EXPECT_TRUE(process.view().stepText.isEmpty());
    EXPECT_EQ(deviceStep(), 7);
}

TEST_F(AutoPhasingChainTest, FinishAndAbortGoToTheAxisBeingPhasedWhateverIsShown)
{
    startAndHold(1);
    // The window now shows axis 0: this is the finish of axis 1.
    process.startOrFinish(0, actual().PassesWithoutDevice);
    // The finish moves axis 1 from step 5 to 6, while axis 0, the one passed in, stays at 0.
    EXPECT_EQ(deviceStep(1), 6);
    EXPECT_EQ(deviceStep(0), 0);
    script.answerMessage(MsgResult::Yes);
    ASSERT_TRUE(runUntil([] { return !AutoPhasing::running(shell::shared()); }));
    EXPECT_EQ(deviceOffset(1), -2345);
    EXPECT_EQ(deviceOffset(0), 0);
    EXPECT_EQ(shell::model().WorkspaceAxes[1].ResolverAngleOffset, -2345);
    EXPECT_EQ(taken, std::vector<int>{1});
}

// The measurement still counts as running while its question is open, so check() is entered again
// from within the check() that asked. Those nested calls must neither ask nor write. The spare Yes
// lets a wrongful second question be answered and show up in the counts.
TEST_F(AutoPhasingChainTest, TheOpenQuestionIsNotAskedAgainNorWrittenTwice)
{
    startAndHold();
    // The display timer goes on while the question is open.
    const UiMeanwhile modal(script, UiMeanwhile::While::MessageBox, [this] {
        for (int i = 0; i < 3; ++i) {
            pollAfterInterval();
            if (AutoPhasing::running(shell::shared()))
                process.check();
        }
    });
    script.answerMessage(MsgResult::Yes);
    script.answerMessage(MsgResult::Yes);   // would be taken by a second question
    chain->clearWire();
    finish();
    EXPECT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(writesTo(0x2010, 0x0F), 1u);
    EXPECT_EQ(taken, std::vector<int>{0});
    EXPECT_EQ(deviceOffset(), 1234);
    expectIdle();
}

TEST_F(AutoPhasingChainTest, AFailingCommandIsListedAndTheStatusDecides)
{
    sim::vok::SdoFault refused;
    refused.kind = sim::vok::SdoFault::Kind::Abort;
    refused.code = 0x08000022;
    // The fault sits on the command object, so the start is refused while the status can still be
    // read.
    setFault(0x2111, 1, refused);
    process.startOrFinish(0, actual().PassesWithoutDevice);
    EXPECT_TRUE(AutoPhasing::running(shell::shared())) << "the result of the command is not looked at";
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back().ObjectKey, 0x211101);
    // The module never started: its status reads a running measurement in step 0 until aborted.
    for (int pass = 0; pass < 25; ++pass) {
        pollAfterInterval();
        process.check();
    }
    EXPECT_EQ(deviceStep(), 0);
    EXPECT_TRUE(AutoPhasing::running(shell::shared()));
    EXPECT_TRUE(process.view().abortEnabled);
    EXPECT_TRUE(process.view().stepText.isEmpty());
    // The abort goes to the same object as the start. With the fault still set it would be refused
    // too, and a refused abort keeps the measurement running.
    clearFaults();
    process.abort();
    expectIdle();
}

// The motor pole number is a product, 4 resolver poles times a ratio of 3 giving 12; the other two
// labels show their fields unchanged, sign included.
TEST(AutoPhasingTexts, TheAxisLabelsComeFromTheDeviceImage)
{
    shell::AxisData device;
    device.ResolverPoles = 4;
    device.MotorPolesToResolverPoles = 3;
    device.ResolverAngleOffset = -812;
    const axes::AutoPhaseAxisTexts texts = axes::autoPhaseAxisTexts(device);
    EXPECT_EQ(texts.motorPoles, "12");
    EXPECT_EQ(texts.resolverPoles, "4");
    EXPECT_EQ(texts.angleOffset, "-812");
}

} // namespace
} // namespace korvane::test
