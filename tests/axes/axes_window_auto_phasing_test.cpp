// Resolver auto-phasing from the axis window: its buttons write the commands
// to the simulated module, the program's poll and display refresh bring the
// module's steps to the page, and the measurement ends with the offset
// question, an abort or the module's time-out; meanwhile neither the axis
// window nor the main window closes.
#include "axes_window_fixture.h"

#include "comm/error_history.h"
#include "comm/node_list.h"
#include "parameters/windows/parameters_install.h"
#include "sim/module/abort_codes.h"
#include "sim/module/module_node.h"
#include "sim/module/object_dictionary.h"
#include "sim/module/sdo_server.h"
#include "sim/module/servo_module.h"
#include "support/ui_meanwhile.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

namespace korvane::test {
namespace {

using axes::AutoPhasing;
using axes::NerxAxesFrm;
using shell::MsgResult;

class AxesWindowAutoPhasingTest : public AxesWindowTest {
protected:
    int deviceStep(int axis = 0) { return chain->module().autoPhasing(axis).step(); }
    std::int64_t deviceOffset(int axis = 0) { return odNumber(std::uint16_t(0x2010 + 0x10 * axis), 0x0F); }
    static bool otherPagesEnabled(const NerxAxesFrm& w)
    {
        for (int page : {NerxAxesFrm::ParameterPage, NerxAxesFrm::MotionControlPage, NerxAxesFrm::ProfilePage,
                         NerxAxesFrm::ActualValuesPage})
            if (!w.SSTab1()->isTabEnabled(page))
                return false;
        return true;
    }
    void loseTheDeviceDuringAMeasurement(const std::function<void()>& lose, double sdoTimeout = 0.5)
    {
        connectModule();
        shell::shared().Settings.SDOVTimeOut = sdoTimeout;
        NerxAxesFrm& w = openAxis(0);
        startAndHold(w, 0);
        script.clear();
        lose();
        // The poll finds the device gone; the windows re-read their controls.
        ASSERT_TRUE(runUntilPolled([] { return shell::shared().DeviceProfile == 0; }));
        w.Refresh_Form();
        QWidget* page = w.SSTab1()->widget(NerxAxesFrm::AutoPhasingPage);
        EXPECT_TRUE(w.SSTab1()->isTabEnabled(NerxAxesFrm::AutoPhasingPage));
        EXPECT_EQ(w.SSTab1()->currentIndex(), NerxAxesFrm::AutoPhasingPage);
        EXPECT_TRUE(w.AutoPhaseBtn(1)->isEnabled()) << "Abort stays reachable";
        EXPECT_FALSE(window->close());

        // The silence outlasts the loss time: the display refresh ends the measurement.
        ASSERT_TRUE(runUntil([] { return shell::shared().AutoPhaseAxis == 0; }));
        const auto messages = script.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].title, "Auto Phasing");
        EXPECT_EQ(messages[0].icon, shell::MsgIcon::Exclamation);
        EXPECT_EQ(shell::shared().AutoPhaseAxis, 0);
        EXPECT_EQ(w.AutoPhaseBtn(0)->text(), "&Start");
        EXPECT_TRUE(w.AutoPhaseBtn(0)->isEnabledTo(page));
        EXPECT_FALSE(w.AutoPhaseBtn(1)->isEnabledTo(page));
        EXPECT_TRUE(otherPagesEnabled(w));
        EXPECT_FALSE(w.SSTab1()->isTabEnabled(NerxAxesFrm::AutoPhasingPage)) << "no module of a known type";
        expectToldOnceAndBothWindowsClose(w);
    }
    // The device-lost message stays the only one, and both windows close again.
    void expectToldOnceAndBothWindowsClose(NerxAxesFrm& w)
    {
        window->RefreshMonitor();
        EXPECT_EQ(script.messages().size(), 1u) << "told once";
        w.closeWindow();
        EXPECT_FALSE(w.Active());
        shell::shared().WorkspaceChanged = false;
        EXPECT_TRUE(window->close());
    }
    // The module answers a last pass of a measurement that has run for longer
    // than the silence that ends one, then `lose` takes it away. The display
    // refresh ends the measurement at the first tick after which the module
    // has been silent since that answer for DeviceLossSeconds and missed
    // DeviceLossPasses passes, and not before.
    // `axisKept`: the device image still holds the axis afterwards.
    void expectTheSilenceToEndTheMeasurement(const std::function<void()>& lose, double sdoTimeout, bool axisKept = true)
    {
        connectModule();
        shell::shared().Settings.SDOVTimeOut = sdoTimeout;
        NerxAxesFrm& w = openAxis(0);
        const double started = comm::host().now();
        startAndHold(w, 0);
        ASSERT_TRUE(runUntil([&] { return comm::host().now() - started > 2 * AutoPhasing::DeviceLossSeconds; }));
        pollAfterInterval();
        ASSERT_NE(shell::shared().DeviceProfile, 0);
        const double answered = actual().DeviceAnsweredAt;
        script.clear();
        lose();
        for (int passes = 1; passes <= 100 && shell::shared().AutoPhaseAxis != 0; ++passes) {
            pollAfterInterval();
            const double silent = comm::host().now() - answered;
            window->RefreshMonitor();
            const bool due = silent >= AutoPhasing::DeviceLossSeconds && passes >= AutoPhasing::DeviceLossPasses;
            EXPECT_EQ(shell::shared().AutoPhaseAxis == 0, due) << passes << " passes, " << silent << " s silent";
        }
        expectIdle(w, axisKept);
        const auto messages = script.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].title, "Auto Phasing");
    }
    // One poll pass whose presence read the module leaves unanswered; the
    // read waits the whole SDO time-out.
    void dropOnePresenceAnswer()
    {
        chain->module().setFault(0x1000, 0, {sim::vok::SdoFault::Kind::Silence});
        pollAfterInterval();
        chain->module().clearFaults();
        ASSERT_EQ(shell::shared().DeviceProfile, 0);
        ASSERT_FALSE(shell::shared().Online);
    }
    // Poll passes, without the display refresh, until `done` holds.
    bool runUntilPolled(const std::function<bool()>& done)
    {
        for (int pass = 0; pass < 300 && !done(); ++pass)
            pollAfterInterval();
        return done();
    }
    // The page's own state; the page itself is usable only while the last poll
    // found the module. Start is offered for an axis the device image holds.
    void expectIdle(const NerxAxesFrm& w, bool axisKept = true)
    {
        const QWidget* page = w.SSTab1()->widget(NerxAxesFrm::AutoPhasingPage);
        EXPECT_EQ(shell::shared().AutoPhaseAxis, 0);
        EXPECT_EQ(w.AutoPhaseBtn(0)->text(), "&Start");
        EXPECT_EQ(w.AutoPhaseBtn(0)->isEnabledTo(page), axisKept);
        EXPECT_FALSE(w.AutoPhaseBtn(1)->isEnabledTo(page));
        EXPECT_TRUE(otherPagesEnabled(w));
    }
    // A measurement of axis 0 of the connected module, held for the finish;
    // no message yet.
    NerxAxesFrm& holdAMeasurement(double sdoTimeout)
    {
        connectModule();
        shell::shared().Settings.SDOVTimeOut = sdoTimeout;
        NerxAxesFrm& w = openAxis(0);
        startAndHold(w, 0);
        script.clear();
        return w;
    }
    // Starts the shown axis from the page and follows it until the module waits for the finish.
    void startAndHold(NerxAxesFrm& w, int axis)
    {
        w.SSTab1()->setCurrentIndex(NerxAxesFrm::AutoPhasingPage);
        w.AutoPhaseBtn(0)->click();
        EXPECT_EQ(shell::shared().AutoPhaseAxis, axis + 1);
        EXPECT_EQ(w.AutoPhaseBtn(0)->text(), "&Finish");
        EXPECT_FALSE(w.AutoPhaseBtn(0)->isEnabled());
        EXPECT_FALSE(otherPagesEnabled(w));
        ASSERT_TRUE(runUntil([&] {
            // Neither window closes while the measurement runs.
            EXPECT_FALSE(window->close());
            w.closeWindow();
            EXPECT_TRUE(w.Active());
            return w.AutoPhaseBtn(0)->isEnabled();
        }));
        EXPECT_EQ(deviceStep(axis), 5);
        EXPECT_EQ(w.AutoPhaseLbl(5)->text(), "Waiting for finish auto phasing");
        EXPECT_TRUE(w.AutoPhaseBtn(1)->isEnabled());
        // The torque the module holds, as the actual-value page shows it.
        EXPECT_EQ(w.AutoPhaseLbl(2)->text(), w.ActualValueLbl(2)->text());
        EXPECT_EQ(w.AutoPhaseLbl(2)->text(), "8.0");
    }
};

TEST_F(AxesWindowAutoPhasingTest, TheMeasurementEndsByFinishAbortOrTimeOut)
{
    connectModule();
    struct Case {
        const char* what;
        int axis;
        enum { FinishYes, FinishNo, Abort, TimeOut } end;
        bool asked;
        const char* errorText;
    };
    const Case cases[] = {
        {"finish, offset taken", 0, Case::FinishYes, true, ""},
        {"finish, offset declined", 1, Case::FinishNo, true, ""},
        {"abort", 0, Case::Abort, false, "Auto phasing terminated"},
        {"time-out", 1, Case::TimeOut, false, "Time out during waiting for finish (30sec)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script.clear();
        // Let the module come to rest from the case before.
        chain->step(std::chrono::seconds(5));
        shell::model().WorkspaceAxes[static_cast<std::size_t>(c.axis)].ResolverAngleOffset = 77;
        NerxAxesFrm& w = openAxis(c.axis);
        const std::int64_t offsetBefore = deviceOffset(c.axis);
        EXPECT_EQ(w.AutoPhaseLbl(6)->text(), QString::number(shell::model().DeviceAxes[static_cast<std::size_t>(c.axis)].ResolverAngleOffset));
        startAndHold(w, c.axis);

        switch (c.end) {
        case Case::FinishYes:
        case Case::FinishNo:
            script.answerMessage(c.end == Case::FinishYes ? MsgResult::Yes : MsgResult::No);
            w.AutoPhaseBtn(0)->click();
            EXPECT_EQ(w.AutoPhaseBtn(0)->text(), "&Start");
            EXPECT_FALSE(w.AutoPhaseBtn(0)->isEnabled());
            ASSERT_TRUE(runUntil([] { return shell::shared().AutoPhaseAxis == 0; }));
            break;
        case Case::Abort:
            w.AutoPhaseBtn(1)->click();
            EXPECT_EQ(deviceStep(c.axis), 7) << "the abort reached the module";
            break;
        case Case::TimeOut:
            chain->step(std::chrono::seconds(29));
            ASSERT_TRUE(runUntil([] { return shell::shared().AutoPhaseAxis == 0; }));
            break;
        }
        expectIdle(w);
        EXPECT_EQ(w.AutoPhaseLbl(8)->text(), QLatin1String(c.errorText));
        const auto questions = script.messages();
        ASSERT_EQ(questions.size(), c.asked ? 1u : 0u);
        const std::int32_t measured = chain->module().autoPhasing(c.axis).offset();
        const shell::AxisData& ws = shell::model().WorkspaceAxes[static_cast<std::size_t>(c.axis)];
        if (c.end == Case::FinishYes) {
            EXPECT_EQ(questions[0].title, "New value for resolver angle offset?");
            EXPECT_EQ(deviceOffset(c.axis), measured);
            EXPECT_EQ(ws.ResolverAngleOffset, measured);
            EXPECT_EQ(w.ParamTxt(axes::ResolverAngleOffsetField)->text(), QString::number(measured));
            EXPECT_EQ(w.AutoPhaseLbl(6)->text(), QString::number(measured));
            EXPECT_EQ(w.AutoPhaseLbl(7)->text(), QString::number(measured));
        } else {
            EXPECT_EQ(deviceOffset(c.axis), offsetBefore);
            EXPECT_EQ(ws.ResolverAngleOffset, 77);
            EXPECT_EQ(w.ParamTxt(axes::ResolverAngleOffsetField)->text(), "77");
        }
        // Closed freely once the measurement has ended.
        w.closeWindow();
        EXPECT_FALSE(w.Active());
    }
}

// A device that stops answering never reports the end: the page and its
// Abort stay reachable, and the display refresh ends the measurement with a
// message, so that both windows close again.
TEST_F(AxesWindowAutoPhasingTest, ADeviceTakenOfflineEndsTheMeasurementAndBothWindowsClose)
{
    loseTheDeviceDuringAMeasurement([] { shell::shared().Settings.Offline = 1; });
}

TEST_F(AxesWindowAutoPhasingTest, AModuleGoneSilentEndsTheMeasurementAndBothWindowsClose)
{
    loseTheDeviceDuringAMeasurement([this] { chain->module().powerOff(); });
}

// Each unanswered read lasts the longest SDO time-out the options allow but
// one: the silence still ends the measurement.
TEST_F(AxesWindowAutoPhasingTest, AModuleGoneSilentEndsTheMeasurementWithALongSdoTimeOut)
{
    loseTheDeviceDuringAMeasurement([this] { chain->module().powerOff(); }, 3.0);
}

// Passes without an SDO wait: the two seconds decide.
TEST_F(AxesWindowAutoPhasingTest, TheSilenceOfAModuleTakenOfflineCountsFromItsLastAnswer)
{
    expectTheSilenceToEndTheMeasurement([] { shell::shared().Settings.Offline = 1; }, 0.5);
}

// Each pass waits out a time-out longer than the two seconds: the two passes decide.
TEST_F(AxesWindowAutoPhasingTest, AModuleGoneSilentMissesTwoPassesBeforeTheMeasurementEnds)
{
    expectTheSilenceToEndTheMeasurement([this] { chain->module().powerOff(); }, 3.0);
}

// A module of a type the program does not know answers the presence read,
// but it is not the device that measures; the poll takes it again, and the
// device image then holds no axis.
TEST_F(AxesWindowAutoPhasingTest, AModuleOfAnUnknownTypeIsNoAnswer)
{
    expectTheSilenceToEndTheMeasurement(
        [this] {
            chain->node().withModule(
                [](sim::vok::ServoModule& m) { m.dictionary().find(0x1000, 0)->setNumber(0x00420063); });
        },
        0.5, false);
    EXPECT_EQ(shell::model().DeviceComm.DeviceType, 0x00420063);
    EXPECT_EQ(shell::model().DeviceModul.AxesNum, 0);
}

// One presence read the module leaves unanswered takes the device away for
// one pass, however long the read waited; the module goes on measuring, and
// so does the program.
TEST_F(AxesWindowAutoPhasingTest, OneDroppedAnswerDoesNotEndTheMeasurement)
{
    connectModule();
    for (const double timeout : {0.5, 3.0}) {
        SCOPED_TRACE(timeout);
        shell::shared().Settings.SDOVTimeOut = timeout;
        // Let the module come to rest from the case before.
        chain->step(std::chrono::seconds(5));
        NerxAxesFrm& w = openAxis(0);
        startAndHold(w, 0);
        script.clear();
        dropOnePresenceAnswer();
        window->RefreshMonitor();
        EXPECT_EQ(shell::shared().AutoPhaseAxis, 1);
        EXPECT_TRUE(script.messages().empty());
        EXPECT_EQ(w.AutoPhaseBtn(0)->text(), "&Finish");
        EXPECT_TRUE(w.AutoPhaseBtn(1)->isEnabled()) << "Abort stays reachable";

        // The module answers again and the measurement ends as usual.
        ASSERT_TRUE(runUntil([] { return shell::shared().DeviceProfile != 0; }));
        EXPECT_EQ(deviceStep(), 5);
        script.answerMessage(MsgResult::No);
        w.AutoPhaseBtn(0)->click();
        ASSERT_TRUE(runUntil([] { return shell::shared().AutoPhaseAxis == 0; }));
        expectIdle(w);
        const auto messages = script.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].title, "New value for resolver angle offset?");
        w.closeWindow();
    }
}

// The poll and the display refresh go on while the offset question is open;
// the device's answers meanwhile count, so one dropped answer after the
// question has been open for a while ends nothing.
TEST_F(AxesWindowAutoPhasingTest, OneDroppedAnswerWhileTheOffsetQuestionIsOpenEndsNothing)
{
    connectModule();
    shell::shared().Settings.SDOVTimeOut = 3.0;
    NerxAxesFrm& w = openAxis(0);
    startAndHold(w, 0);
    script.clear();
    bool heldOpen = false;
    UiMeanwhile meanwhile(script, UiMeanwhile::While::MessageBox, [&] {
        const double opened = platform::clockSeconds();
        while (platform::clockSeconds() - opened < 3.0) {
            pollAfterInterval();
            window->RefreshMonitor();
        }
        ASSERT_NE(shell::shared().DeviceProfile, 0) << "the module answered while the question was open";
        dropOnePresenceAnswer();
        window->RefreshMonitor();
        EXPECT_EQ(shell::shared().AutoPhaseAxis, 1) << "the measurement still runs";
        heldOpen = true;
    });
    script.answerMessage(MsgResult::No);
    w.AutoPhaseBtn(0)->click();
    ASSERT_TRUE(runUntil([] { return shell::shared().AutoPhaseAxis == 0; }));
    EXPECT_TRUE(heldOpen);
    expectIdle(w);
    const auto messages = script.messages();
    ASSERT_EQ(messages.size(), 1u) << "no device-lost message";
    EXPECT_EQ(messages[0].title, "New value for resolver angle offset?");
}

// A module that refuses the abort with an abort code still answers and still
// measures: the program keeps the measurement, lists the refusal and lets the
// module's status end it, here at the module's own time-out.
TEST_F(AxesWindowAutoPhasingTest, ARefusedAbortKeepsTheMeasurementUntilTheModuleEndsIt)
{
    NerxAxesFrm& w = holdAMeasurement(0.5);
    chain->node().withModule([](sim::vok::ServoModule& m) {
        m.dictionary().find(0x2111, 1)->writeGate = [](sim::vok::Entry&) { return sim::vok::abort::kDeviceState; };
    });
    w.AutoPhaseBtn(1)->click();

    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].ObjectKey, 0x211101) << "the abort was refused";
    EXPECT_EQ(errors()[0].Kind, shell::SdoErrorWrite);
    EXPECT_EQ(errors()[0].Code, SDO_ERR_ABORTED);
    EXPECT_EQ(static_cast<std::uint32_t>(errors()[0].Value), sim::vok::abort::kDeviceState);
    EXPECT_TRUE(script.messages().empty()) << "no device lost";
    EXPECT_EQ(deviceStep(), 5) << "the module holds its torque";
    EXPECT_EQ(shell::shared().AutoPhaseAxis, 1);
    EXPECT_EQ(w.AutoPhaseBtn(0)->text(), "&Finish");
    EXPECT_TRUE(w.AutoPhaseBtn(1)->isEnabled()) << "the abort can be tried again";
    EXPECT_FALSE(otherPagesEnabled(w));
    EXPECT_EQ(w.AutoPhaseLbl(5)->text(), "Waiting for finish auto phasing");
    EXPECT_FALSE(window->close());

    // The module ends the measurement at its own time-out; the page follows its status.
    chain->step(std::chrono::seconds(29));
    ASSERT_TRUE(runUntil([] { return shell::shared().AutoPhaseAxis == 0; }));
    expectIdle(w);
    EXPECT_EQ(w.AutoPhaseLbl(8)->text(), "Time out during waiting for finish (30sec)");
    EXPECT_TRUE(script.messages().empty());
    EXPECT_EQ(errors().size(), 1u);
    w.closeWindow();
    EXPECT_FALSE(w.Active());
}

class AxesWindowOfflineTest : public AxesWindowAutoPhasingTest {
protected:
    void SetUp() override
    {
        AxesWindowAutoPhasingTest::SetUp();
        parameters::installParameterWindows(actual(), comm::nodeList(), comm::errorHistories(), shell::model(),
                                            shell::shared(), comm::commState().ComFrm,
                                            monitor::configurationWordReads());
    }
    void TearDown() override
    {
        for (shell::FormId id :
             {shell::FormId::VOKComFrm, shell::FormId::NerxModuleFrm, shell::FormId::DOFrm, shell::FormId::DIFrm})
            shell::installFormFactory(id, {});
        AxesWindowAutoPhasingTest::TearDown();
    }

    QWidget* communicationWindow()
    {
        window->ShowForm(shell::FormId::VOKComFrm, true);
        QCoreApplication::processEvents();
        return window->form(shell::FormId::VOKComFrm)->widget();
    }

    // Ticks Offline in the communication window during a measurement and
    // checks that the abort was the last request the module received.
    void goOfflineDuringAMeasurement(bool dropOneAnswerFirst)
    {
        connectModule();
        shell::shared().Settings.SDOVTimeOut = 3.0;
        NerxAxesFrm& w = openAxis(0);
        startAndHold(w, 0);
        script.clear();
        if (dropOneAnswerFirst)
            dropOnePresenceAnswer();
        window->ShowForm(shell::FormId::VOKComFrm, true);
        QCoreApplication::processEvents();
        auto* offline = window->form(shell::FormId::VOKComFrm)->widget()->findChild<QCheckBox*>("OfflineChk");
        ASSERT_NE(offline, nullptr);
        ASSERT_FALSE(offline->isChecked());
        chain->clearWire();
        offline->click();
        ASSERT_EQ(shell::shared().Settings.Offline, 1);
        EXPECT_EQ(deviceStep(), 7) << "the abort reached the module";
        expectIdle(w);
        EXPECT_EQ(w.AutoPhaseLbl(8)->text(), "Auto phasing terminated");
        for (int pass = 0; pass < 5; ++pass) {
            pollAfterInterval();
            window->RefreshMonitor();
        }

        // The abort is the last request the module received.
        const std::vector<ObjectRef> writes = sdoWrites();
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.back(), (ObjectRef{0x2111, 1}));
        std::vector<sim::CanFrame> requests;
        for (const WireEntry& e : chain->wire())
            if (e.fromAdapter && e.frame.id == 0x601u)
                requests.push_back(e.frame);
        ASSERT_FALSE(requests.empty());
        const sim::CanFrame& last = requests.back();
        EXPECT_EQ(last.data[0] & 0xE0, 0x20) << "a download";
        EXPECT_EQ(last.data[1] | last.data[2] << 8, 0x2111);
        EXPECT_EQ(last.data[3], 1);
        EXPECT_EQ(last.data[4] | last.data[5] << 8 | last.data[6] << 16 | last.data[7] << 24, 0) << "the abort command";

        EXPECT_EQ(shell::shared().AutoPhaseAxis, 0);
        EXPECT_TRUE(otherPagesEnabled(w));
        EXPECT_TRUE(script.messages().empty()) << "no device lost";
    }
};

// Going offline in the communication window while the module measures and
// answers: the abort goes out first, so that the module lets go of its
// torque at once instead of at its own time-out.
TEST_F(AxesWindowOfflineTest, TheAbortGoesOutBeforeTheProgramGoesOffline)
{
    goOfflineDuringAMeasurement(false);
}

// The module missed the last presence read but still measures and holds its
// torque: the abort goes out all the same.
TEST_F(AxesWindowOfflineTest, TheAbortGoesOutAfterOneDroppedAnswer)
{
    goOfflineDuringAMeasurement(true);
}

// The module is gone but the adapter is open: the abort that Offline sends
// first gets no answer, so the module may still measure and hold its torque.
// The measurement ends as with a lost device and says so, not "terminated".
TEST_F(AxesWindowOfflineTest, AnAbortWithoutAnswerEndsTheMeasurementAsALostDevice)
{
    NerxAxesFrm& w = holdAMeasurement(0.5);
    chain->module().powerOff();
    auto* offline = communicationWindow()->findChild<QCheckBox*>("OfflineChk");
    ASSERT_NE(offline, nullptr);
    offline->click();
    ASSERT_EQ(shell::shared().Settings.Offline, 1);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].ObjectKey, 0x211101) << "the abort was tried";
    EXPECT_EQ(errors()[0].Kind, shell::SdoErrorWrite);

    expectIdle(w);
    EXPECT_TRUE(w.AutoPhaseLbl(8)->text().isEmpty()) << "not terminated";
    const auto messages = script.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Auto Phasing");
    EXPECT_EQ(messages[0].text, "The device does not answer any more.\rAuto phasing has been ended in the program; "
                                "the device may still run its measurement.");
    EXPECT_EQ(messages[0].icon, shell::MsgIcon::Exclamation);
    for (int pass = 0; pass < 5; ++pass) {
        pollAfterInterval();
        window->RefreshMonitor();
    }
    expectToldOnceAndBothWindowsClose(w);
}

// The module was silent for some passes and the communication window's node
// box found it again, which the poll's count of passes without it does not
// see. One missed answer after the start is one pass of silence, not more.
TEST_F(AxesWindowOfflineTest, PassesWithoutTheModuleBeforeTheStartDoNotCount)
{
    connectModule();
    shell::shared().Settings.SDOVTimeOut = 0.5;
    NerxAxesFrm& w = openAxis(0);
    chain->module().powerOff();
    ASSERT_TRUE(runUntil([this] { return actual().PassesWithoutDevice > AutoPhasing::DeviceLossPasses; }));
    chain->node().powerCycle();
    for (int step = 0; step < 100 && !chain->module().onBus(); ++step)
        chain->step(std::chrono::milliseconds(100));
    ASSERT_TRUE(chain->module().onBus()) << "booted";
    auto* node = communicationWindow()->findChild<QLineEdit*>("IDTxt");
    ASSERT_NE(node, nullptr);
    QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(node, &left);
    ASSERT_NE(shell::shared().DeviceProfile, 0) << "found by the node box";
    ASSERT_GT(actual().PassesWithoutDevice, AutoPhasing::DeviceLossPasses) << "not yet by the poll";

    shell::shared().Settings.SDOVTimeOut = 3.0;
    w.Refresh_Form();
    w.SSTab1()->setCurrentIndex(NerxAxesFrm::AutoPhasingPage);
    w.AutoPhaseBtn(0)->click();
    ASSERT_EQ(shell::shared().AutoPhaseAxis, 1);
    EXPECT_EQ(deviceStep(), 1) << "the start reached the module";
    script.clear();
    dropOnePresenceAnswer();
    window->RefreshMonitor();
    EXPECT_EQ(shell::shared().AutoPhaseAxis, 1) << "one pass of silence since the start";
    EXPECT_TRUE(script.messages().empty());

    // The module answers again and holds for the finish.
    ASSERT_TRUE(runUntil([&] { return w.AutoPhaseBtn(0)->isEnabled(); }));
    EXPECT_EQ(deviceStep(), 5);
    w.AutoPhaseBtn(1)->click();
    expectIdle(w);
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(AxesWindowAutoPhasingTest, TheWindowKeepsTheFocusWhileTheMeasurementRuns)
{
    connectModule();
    NerxAxesFrm& axes = openAxis(0);
    startAndHold(axes, 0);
    window->ShowForm(shell::FormId::NerxModuleFrm, true);
    QCoreApplication::processEvents();
    auto* frame = qobject_cast<QMdiSubWindow*>(axes.parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), frame);
    axes.AutoPhaseBtn(1)->click();
    expectIdle(axes);
    window->ShowForm(shell::FormId::NerxModuleFrm, true);
    QCoreApplication::processEvents();
    EXPECT_NE(frame->mdiArea()->activeSubWindow(), frame) << "idle, it lets another window be active";
}

TEST_F(AxesWindowAutoPhasingTest, ThePageIsUsableOnlyWithAModuleOfAKnownType)
{
    connectModule();
    NerxAxesFrm& w = openAxis(0);
    EXPECT_TRUE(w.SSTab1()->isTabEnabled(NerxAxesFrm::AutoPhasingPage));
    const shell::AxisData& dev = shell::model().DeviceAxes[0];
    EXPECT_EQ(w.AutoPhaseLbl(0)->text(), QString::number(dev.ResolverPoles * dev.MotorPolesToResolverPoles));
    EXPECT_EQ(w.AutoPhaseLbl(1)->text(), QString::number(dev.ResolverPoles));
    w.SSTab1()->setCurrentIndex(NerxAxesFrm::AutoPhasingPage);
    shell::shared().DeviceProfile = 0;
    w.Refresh_Form();
    EXPECT_FALSE(w.SSTab1()->isTabEnabled(NerxAxesFrm::AutoPhasingPage));
    EXPECT_EQ(w.SSTab1()->currentIndex(), NerxAxesFrm::ParameterPage);
    EXPECT_TRUE(w.AutoPhaseLbl(0)->text().isEmpty());
}

// Start pressed as a long bus silence begins: its request waits in the
// adapter past the SDO time-out, and the silence ends the run as a lost
// device. When the bus frees, the given-up Start must not reach the module
// (it would measure and hold its torque while the page shows idle); its abort
// does, and the poll's requests that follow work again.
TEST_F(AxesWindowAutoPhasingTest, AStartGivenUpInABusSilenceNeverReachesTheModule)
{
    connectModule();
    shell::shared().Settings.SDOVTimeOut = 0.5;
    NerxAxesFrm& w = openAxis(0);
    w.SSTab1()->setCurrentIndex(NerxAxesFrm::AutoPhasingPage);
    script.clear();
    chain->bus().hold(true);
    w.AutoPhaseBtn(0)->click();
    ASSERT_TRUE(runUntil([] { return shell::shared().AutoPhaseAxis == 0; }));
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].title, "Auto Phasing");

    chain->clearWire();
    chain->bus().hold(false);
    ASSERT_TRUE(runUntil([] { return shell::shared().DeviceProfile != 0; })) << "the module is found again";
    for (int pass = 0; pass < 5; ++pass) {
        pollAfterInterval();
        window->RefreshMonitor();
    }
    EXPECT_EQ(deviceStep(), 0) << "the module never started";
    const std::vector<ObjectRef> writes = sdoWrites();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), ObjectRef{0x2111, 1}), 0) << "no auto-phasing command";
    std::size_t aborts = 0;
    for (const WireEntry& e : chain->wire())
        if (e.fromAdapter && e.frame.id == 0x601u && e.frame.data[0] == 0x80
            && (e.frame.data[1] | e.frame.data[2] << 8) == 0x2111 && e.frame.data[3] == 1)
            ++aborts;
    EXPECT_EQ(aborts, 1u) << "the Start's abort";
    expectIdle(w);
}

} // namespace
} // namespace korvane::test
