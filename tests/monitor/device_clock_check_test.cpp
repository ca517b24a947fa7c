/*
 * Runs the device clock check over a simulated CAN chain. A test sets the module's clock over the
 * bus, calls the check with a chosen date for today, and then examines the interactions a
 * ScriptedUi recorded, the clock variable handed to the check and the recorded SDO errors. Answers
 * to the question and to the dialog have to be scripted before the check runs, because it uses
 * them up on its way. The download tests press buttons of the transfer window instead and reach
 * the check through the installed CountingClockCheck.
 */
#include "chain_fixture.h"

#include "comm/device_clock.h"
#include "comm/windows/comm_install.h"
#include "comm/windows/transfer_window.h"
#include "monitor/device_clock_check.h"
#include "shell/core/day_values.h"
#include "shell/core/program_state.h"
#include "shell/ui/scripted_ui.h"

#include <QDir>
#include <QFile>
#include <QCalendarWidget>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>

namespace korvane::test {
namespace {

// Turns a local date and time into the value the device's clock holds. Pass only a moment the
// conversion accepts, because its result is dereferenced at once.
std::int32_t deviceClockAt(const QDate& date, const QTime& time)
{
    return *comm::LocalToDeviceClock(shell::DayValue(QDateTime(date, time)));
}

// Counts the polls asked of it; the clock check it runs is the program's.
class CountingClockCheck final : public shell::MonitorServices {
public:
    // Counts the request without polling, so no reads of a real poll mix with those of the check,
    // and deviceClock changes only when a test or the check writes it.
    void PollDevice(bool forced) override
    {
        ++calls;
        forcedCalls += forced ? 1 : 0;
    }
    // Hands over the member itself, which the check overwrites with the value it reads from the
    // module.
    void CheckDeviceClock() override { monitor::CheckDeviceClock(deviceClock); }
    std::int32_t deviceClock = 0;   // as the poll keeps it
    int calls = 0;
    int forcedCalls = 0;
};

class DeviceClockCheckTest : public CommChainTest {
protected:
    // The C locale fixes the month names the expected texts contain, such as "Jul.", whatever
    // language the machine uses. The services and the comm part are installed before connect(), so
    // they are in place once the chain is up.
    void SetUp() override
    {
        CommChainTest::SetUp();
        QLocale::setDefault(QLocale::c());
        shell::installMonitorServices(&poll);
        // the clock dialog, as the program installs it
        comm::installComm(comm::commState(), shell::model(), shell::shared());
        connect();
    }
    // Sets the module's clock over the bus, as the clock dialog does.
    void setModuleClock(std::int32_t value)
    {
        // ASSERT returns from the function it stands in, so a failed write ends this helper and
        // not the test that called it; the failure is still reported.
        ASSERT_EQ(comm::WriteSdoValue(comm::DeviceClockKey, value, 0.5), 0);
    }
    void TearDown() override
    {
        // The default locale belongs to the whole process, so it is put back for the tests that
        // run later.
        QLocale::setDefault(QLocale::system());
        CommChainTest::TearDown();
    }
    // Picks the clock question out of the recorded messages by its title, so that other messages a
    // window may show are not counted.
    std::vector<shell::MessageRequest> clockQuestions() const
    {
        std::vector<shell::MessageRequest> found;
        for (const shell::MessageRequest& m : ui.messages())
            if (m.title == QStringLiteral("RTC-Clock different"))
                found.push_back(m);
        return found;
    }

    shell::ScriptedUi ui;
    CountingClockCheck poll;
};

TEST_F(DeviceClockCheckTest, DatesAreShownWithTheAbbreviatedMonth)
{
    EXPECT_EQ(monitor::ClockCheckDateText(QDate(2001, 7, 1)), QStringLiteral("01. Jul., 2001"));
    EXPECT_EQ(monitor::ClockCheckDateText(QDate(1969, 12, 31)), QStringLiteral("31. Dec., 1969"));
}

TEST_F(DeviceClockCheckTest, AsksOnlyWhenTheDeviceDateDiffers)
{
    struct Case {
        const char* what;
        std::int32_t deviceClock;
        QDate today;
        bool asks;
    };
    // The rows bracket midnight: 23:59:59 on 1 January still matches that date, and 0:00:00 on the
    // 2nd is already another day and asks. Whole dates are compared, so the same day and month of
    // another year asks as well.
    const Case cases[] = {
        {"same day, midday", deviceClockAt(QDate(2001, 7, 1), QTime(12, 0)), QDate(2001, 7, 1), false},
        {"last second of the day", deviceClockAt(QDate(2001, 1, 1), QTime(23, 59, 59)), QDate(2001, 1, 1), false},
        // Without the summer hour this would still read the evening before.
        {"just after midnight in summer", deviceClockAt(QDate(2001, 7, 2), QTime(0, 30)), QDate(2001, 7, 2), false},
        {"first second of the next day", deviceClockAt(QDate(2001, 1, 2), QTime(0, 0)), QDate(2001, 1, 1), true},
        {"same day and month of another year", deviceClockAt(QDate(2000, 1, 1), QTime(12, 0)), QDate(2001, 1, 1), true},
        {"never read", 0, QDate(2001, 1, 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.clear();
        poll.calls = 0;
        poll.deviceClock = 12345;   // a value from before the connection
        setModuleClock(c.deviceClock);
        monitor::CheckDeviceClock(poll.deviceClock, c.today);
        // The 12345 set above must have been replaced. The counting poll reads nothing, so the new
        // value can come only from the check's own read of the module.
        EXPECT_EQ(poll.deviceClock, c.deviceClock);
        EXPECT_EQ(poll.calls, 1);
        EXPECT_EQ(poll.forcedCalls, 0);
        EXPECT_EQ(clockQuestions().size(), c.asks ? 1u : 0u);
        EXPECT_TRUE(ui.interactions(shell::Interaction::Kind::Dialog).empty());   // No is the unscripted answer
    }
}

TEST_F(DeviceClockCheckTest, AClockThatCannotBeReadIsRecordedAndNotCompared)
{
    // An abort is an answer that refuses the read, placed here on the object behind
    // DeviceClockKey. The old value set below is a date other than the one given as today, so a
    // comparison with it would ask; no interaction may appear and the value must become 0.
    setFault(0x2000, 4, {sim::vok::SdoFault::Kind::Abort, std::chrono::nanoseconds{0}, 0x06020000});
    poll.deviceClock = deviceClockAt(QDate(2001, 7, 1), QTime(9, 0));
    monitor::CheckDeviceClock(poll.deviceClock, QDate(2024, 3, 5));
    EXPECT_TRUE(ui.interactions().empty());
    EXPECT_EQ(poll.deviceClock, 0);
    const auto recorded = errors();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].Kind, shell::SdoErrorRead);
    EXPECT_EQ(recorded[0].ObjectKey, comm::DeviceClockKey);
}

TEST_F(DeviceClockCheckTest, TheQuestionNamesBothDatesAndNoChangesNothing)
{
    setModuleClock(deviceClockAt(QDate(2001, 7, 1), QTime(9, 0)));
    ui.answerMessage(shell::MsgResult::No);
    monitor::CheckDeviceClock(poll.deviceClock, QDate(2024, 3, 5));
    const auto asked = clockQuestions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, QStringLiteral("The date of VOK-Device is different from your Computers date\r\r"
                                            "VOK-Device date: 01. Jul., 2001\r"
                                            "This Computer date: 05. Mar., 2024\r\r"
                                            "Would you change it?"));
    EXPECT_EQ(asked[0].buttons, shell::MsgButtons::YesNo);
    EXPECT_EQ(asked[0].icon, shell::MsgIcon::Information);
    EXPECT_EQ(ui.interactions().size(), 1u);   // nothing after the No
    EXPECT_EQ(poll.deviceClock, deviceClockAt(QDate(2001, 7, 1), QTime(9, 0)));
    EXPECT_TRUE(ui.allAnswersUsed());
}

TEST_F(DeviceClockCheckTest, YesShowsTheClockDialogModally)
{
    setModuleClock(deviceClockAt(QDate(2001, 7, 1), QTime(9, 0)));
    ui.answerMessage(shell::MsgResult::Yes);
    // Stays an invalid date unless the handler below runs and finds a calendar, so the comparison
    // at the end also fails when the dialog was not examined. The ASSERT in the handler leaves the
    // handler only.
    QDate shownDate;
    ui.answerDialog([&](QDialog& d) {
        auto* calendar = d.findChild<QCalendarWidget*>();
        ASSERT_NE(calendar, nullptr);
        shownDate = calendar->selectedDate();
    });
    monitor::CheckDeviceClock(poll.deviceClock, QDate(2024, 3, 5));
    const auto& all = ui.interactions();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].kind, shell::Interaction::Kind::Message);
    EXPECT_EQ(all[1].kind, shell::Interaction::Kind::Dialog);
    EXPECT_EQ(all[1].dialogName, QStringLiteral("ChangeRTCFrm"));
    EXPECT_EQ(shownDate, QDate(2001, 7, 1));   // the dialog shows the device's clock
    EXPECT_TRUE(ui.allAnswersUsed());
}

// The project list window's download, with the check installed as the program installs it.
class DownloadClockCheckTest : public DeviceClockCheckTest {
protected:
    // Prepares a project that lists one 64-byte application file, so the download has something to
    // send. The paths go into commState() here, before a test builds its TransferFrm.
    void SetUp() override
    {
        DeviceClockCheckTest::SetUp();
        QFile prj(root.filePath(QStringLiteral("p.prj")));
        ASSERT_TRUE(prj.open(QIODevice::WriteOnly));
        prj.write("[ApplicationFiles]\r\n1=a.bin\r\n");
        prj.close();
        QFile bin(root.filePath(QStringLiteral("a.bin")));
        ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
        bin.write(QByteArray(64, 'a'));
        bin.close();
        comm::commState().TransferFrm.ProjectPath = root.filePath(QStringLiteral("p.prj"));
        comm::commState().TransferFrm.BackupPath = root.path();
        // A date no PC running this test has today.
        setModuleClock(deviceClockAt(QDate(2001, 7, 1), QTime(9, 0)));
    }
    QTemporaryDir root;
};

TEST_F(DownloadClockCheckTest, WithADeviceProfileTheCheckRunsBeforeTheTransferWindow)
{
    shell::shared().DeviceProfile = 1;
    comm::TransferFrm w;
    ui.answerMessage(shell::MsgResult::No);
    w.AllBtn()->click();
    // Only the first and last interactions are fixed: the question comes first, and after the No a
    // dialog other than the clock dialog comes last. Whatever the download shows in between is
    // left open.
    const auto& all = ui.interactions();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0].kind, shell::Interaction::Kind::Message);
    EXPECT_EQ(all[0].message.title, QStringLiteral("RTC-Clock different"));
    EXPECT_EQ(all.back().kind, shell::Interaction::Kind::Dialog);
    EXPECT_NE(all.back().dialogName, QStringLiteral("ChangeRTCFrm"));
    EXPECT_EQ(clockQuestions().size(), 1u);
    EXPECT_GE(poll.calls, 1);
}

TEST_F(DownloadClockCheckTest, WithoutADeviceProfileTheDownloadSkipsTheCheck)
{
    shell::shared().DeviceProfile = 0;
    comm::TransferFrm w;
    // No answer is scripted here because no question is expected.
    w.AllBtn()->click();
    EXPECT_TRUE(clockQuestions().empty());
    const auto dialogs = ui.interactions(shell::Interaction::Kind::Dialog);
    ASSERT_EQ(dialogs.size(), 1u);   // the transfer window still opens
    EXPECT_NE(dialogs[0].dialogName, QStringLiteral("ChangeRTCFrm"));
}

TEST_F(DownloadClockCheckTest, TheBackupRunsNoCheck)
{
    // The profile is 1, as in the download test that does ask, so the pressed button alone
    // accounts for the missing question.
    shell::shared().DeviceProfile = 1;
    comm::TransferFrm w;
    w.findChild<QPushButton*>(QStringLiteral("BackupBtn"))->click();
    EXPECT_TRUE(clockQuestions().empty());
}

} // namespace
} // namespace korvane::test
