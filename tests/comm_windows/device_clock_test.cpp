#include "chain_fixture.h"
#include "counting_poll.h"

#include "comm/device_clock.h"
#include "comm/windows/device_clock_window.h"
#include "shell/core/day_values.h"
#include "shell/ui/scripted_ui.h"
#include "sim/module/sdo_server.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <ostream>
#include <optional>

// Dates in failure messages as text.
void PrintTo(const QDate& date, std::ostream* os)
{
    *os << date.toString(Qt::ISODate).toStdString();
}

namespace korvane::test {
namespace {

using comm::DeviceClockDialog;
using namespace std::chrono_literals;

// Seconds from 1970-01-01 00:00 to the given date and time, counted without
// any time zone.
std::int64_t secondsSince1970(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch();
}

double local(int y, int mo, int d, int h, int mi, int s)
{
    return shell::DayValue(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}

TEST(DeviceClockConversion, EightHoursAheadSevenInSummer)
{
    struct Case {
        const char* name;
        QDateTime local;
        std::int64_t device;
        // The hour skipped in spring reads back an hour early.
        bool readsBack = true;
    };
    const Case cases[] = {
        {"winter", {QDate(2001, 1, 1), QTime(0, 0)}, secondsSince1970(2001, 1, 1, 8, 0, 0)},
        {"summer", {QDate(2001, 7, 1), QTime(12, 0)}, secondsSince1970(2001, 7, 1, 19, 0, 0)},
        {"epoch", {QDate(1970, 1, 1), QTime(0, 0)}, 8 * 3600},
        // The first Sunday of April 2001 is the 1st: summer starts strictly after 02:00.
        {"spring 02:00", {QDate(2001, 4, 1), QTime(2, 0)}, secondsSince1970(2001, 4, 1, 10, 0, 0)},
        {"spring 02:01", {QDate(2001, 4, 1), QTime(2, 1)}, secondsSince1970(2001, 4, 1, 9, 1, 0), false},
        {"spring 03:01", {QDate(2001, 4, 1), QTime(3, 1)}, secondsSince1970(2001, 4, 1, 10, 1, 0)},
        {"spring week before", {QDate(2001, 3, 31), QTime(12, 0)}, secondsSince1970(2001, 3, 31, 20, 0, 0)},
        // The last Sunday of October 2001 is the 28th: summer ends strictly before 01:00.
        {"autumn 00:59", {QDate(2001, 10, 28), QTime(0, 59)}, secondsSince1970(2001, 10, 28, 7, 59, 0)},
        {"autumn 01:00", {QDate(2001, 10, 28), QTime(1, 0)}, secondsSince1970(2001, 10, 28, 9, 0, 0)},
        {"before 1970", {QDate(1969, 12, 31), QTime(15, 0)}, -3600},
        {"device clock zero", {QDate(1969, 12, 31), QTime(16, 0)}, 0},
        {"summer 2026", {QDate(2026, 7, 1), QTime(12, 0)}, 1782932400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto device = comm::LocalToDeviceClock(shell::DayValue(c.local));
        ASSERT_TRUE(device.has_value());
        EXPECT_EQ(*device, c.device);
        const QDateTime back = shell::DayValueToDateTime(comm::DeviceClockToLocal(*device));
        EXPECT_EQ(back, c.readsBack ? c.local : c.local.addSecs(-3600));
    }
}

TEST(DeviceClockConversion, ValuesOutsideTheObjectAreRefused)
{
    // 2038-01-19 03:14:07 is the last second of the scale; local is 8 hours behind.
    EXPECT_EQ(comm::LocalToDeviceClock(local(2038, 1, 18, 19, 14, 7)), std::int32_t{0x7FFFFFFF});
    EXPECT_FALSE(comm::LocalToDeviceClock(local(2038, 1, 18, 19, 14, 8)).has_value());
    EXPECT_FALSE(comm::LocalToDeviceClock(local(2100, 1, 1, 0, 0, 0)).has_value());
    EXPECT_EQ(comm::LocalToDeviceClock(local(1901, 12, 13, 12, 45, 52)), std::numeric_limits<std::int32_t>::min());
    EXPECT_FALSE(comm::LocalToDeviceClock(local(1901, 12, 13, 12, 45, 51)).has_value());
    EXPECT_FALSE(comm::LocalToDeviceClock(std::numeric_limits<double>::infinity()).has_value());
}

TEST(DeviceClockFields, LeavingRuleTable)
{
    struct Case {
        int field;
        const char* text;
        bool inRange;
        const char* after;
    };
    const Case cases[] = {
        {0, "7", true, "07"},     {0, "23", true, "23"},   {0, "24", false, "24"},
        {0, "-1", false, "-1"},   {1, "59", true, "59"},   {1, "60", false, "60"},
        {2, "5 sec", true, "05"}, {2, "abc", true, "00"},  {2, "", true, "00"},
        {1, "&H1F", true, "31"},  {2, "99x", false, "99x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in field " + std::to_string(c.field));
        DeviceClockDialog d;
        d.enterField(c.field);
        EXPECT_TRUE(d.FieldHasFocus(c.field));
        const auto r = d.leaveField(c.field, QString::fromLatin1(c.text));
        EXPECT_EQ(r.inRange, c.inRange);
        EXPECT_EQ(r.text, QString::fromLatin1(c.after));
        EXPECT_FALSE(d.FieldHasFocus(c.field));
        EXPECT_TRUE(d.FieldEdited(c.field));
    }
}

TEST(DeviceClockFields, OkTakesNonNumbersAsZero)
{
    const QDate day(2001, 1, 1);
    EXPECT_EQ(DeviceClockDialog::okValue({"23", "59", "59"}, day), secondsSince1970(2001, 1, 2, 7, 59, 59));
    EXPECT_EQ(DeviceClockDialog::okValue({"x", "30", "1.5e1"}, day), secondsSince1970(2001, 1, 1, 8, 30, 15));
    EXPECT_FALSE(DeviceClockDialog::okValue({"0", "0", "0"}, QDate(2040, 1, 1)).has_value());
}

// Hours, minutes and seconds outside the leaving rule's range, also far
// outside any calendar, which must be refused at once.
const std::array<std::array<const char*, DeviceClockDialog::FieldCount>, 9> kOutOfRangeFields{{
    {"1e999", "0", "0"},
    {"0", "99999999999999999999", "0"},
    {"0", "0", "-1e300"},
    {"-1e999", "0", "0"},
    {"&HFFFFFFFFFFFFFFFFFFFF", "0", "0"},
    {"24", "0", "0"},
    {"0", "60", "0"},
    {"0", "0", "60"},
    {"-1", "0", "0"},
}};

TEST(DeviceClockFields, OkRefusesFieldsOutsideTheirRange)
{
    for (const auto& texts : kOutOfRangeFields) {
        SCOPED_TRACE(std::string(texts[0]) + " " + texts[1] + " " + texts[2]);
        EXPECT_FALSE(DeviceClockDialog::okValue({texts[0], texts[1], texts[2]}, QDate(2001, 1, 1)).has_value());
    }
}

TEST(DeviceClockFields, TickShowsOnlyUntouchedFieldsAndTheDateOnce)
{
    DeviceClockDialog d;
    const std::int32_t first = *comm::LocalToDeviceClock(local(2001, 1, 1, 9, 8, 7));
    auto shown = d.tick(first);
    EXPECT_EQ(shown.fieldTexts[0], QStringLiteral("09"));
    EXPECT_EQ(shown.fieldTexts[1], QStringLiteral("08"));
    EXPECT_EQ(shown.fieldTexts[2], QStringLiteral("07"));
    EXPECT_EQ(shown.calendar, QDate(2001, 1, 1));

    // Same minute, next second: only the seconds change.
    shown = d.tick(first + 1);
    EXPECT_FALSE(shown.fieldTexts[0] || shown.fieldTexts[1] || shown.calendar);
    EXPECT_EQ(shown.fieldTexts[2], QStringLiteral("08"));

    // A focused field and an edited field stay as the user has them.
    d.enterField(1);
    d.leaveField(2, QStringLiteral("30"));
    shown = d.tick(first + 61);
    EXPECT_FALSE(shown.fieldTexts[1] || shown.fieldTexts[2]);

    // The next day changes only the day: the calendar keeps the user's pick.
    shown = d.tick(first + 86400);
    EXPECT_FALSE(shown.calendar);
    // Year, month and day all new: the calendar follows.
    shown = d.tick(*comm::LocalToDeviceClock(local(2002, 2, 2, 9, 8, 7)));
    EXPECT_EQ(shown.calendar, QDate(2002, 2, 2));
    EXPECT_FALSE(shown.fieldTexts[0]);   // 09 is shown already
}

class DeviceClockWindowTest : public CommChainTest {
protected:
    void SetUp() override
    {
        CommChainTest::SetUp();
        connect({.node = 5});
    }
    // What the module's clock reads now.
    std::int64_t deviceClock()
    {
        std::int32_t value = -1;
        EXPECT_EQ(comm::ReadSdoValue(comm::DeviceClockKey, value, 1.0), 0);
        return value;
    }

    void enter(comm::ChangeRTCFrm& w, const QDate& date, const QString& h, const QString& m, const QString& s)
    {
        w.TimeTxt(0)->setText(h);
        w.TimeTxt(1)->setText(m);
        w.TimeTxt(2)->setText(s);
        w.MonthView1()->setSelectedDate(date);
    }

    // A control of the calendar's navigation bar or its day grid.
    template <typename T>
    static T* calendarPart(comm::ChangeRTCFrm& w, const char* name)
    {
        auto* part = w.MonthView1()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(part, nullptr) << name;
        return part;
    }
    // The dialog shown and active, with the module's clock at this local time.
    void open(std::optional<comm::ChangeRTCFrm>& w, const QDateTime& moduleTime)
    {
        polledClock = *comm::LocalToDeviceClock(shell::DayValue(moduleTime));
        w.emplace(polledClock);
        w->show();
        QApplication::setActiveWindow(&*w);
        ASSERT_EQ(w->MonthView1()->selectedDate(), moduleTime.date());
    }
    void typeHour(comm::ChangeRTCFrm& w, const char* hour)
    {
        QTest::mouseClick(w.TimeTxt(0), Qt::LeftButton);
        w.TimeTxt(0)->selectAll();
        QTest::keyClicks(w.TimeTxt(0), hour);
    }
    static void click(QWidget* control)
    {
        ASSERT_NE(control, nullptr);
        QTest::mouseClick(control, Qt::LeftButton);
    }
    // Opens the year box from the year in the calendar's header.
    QSpinBox* openYearBox(comm::ChangeRTCFrm& w)
    {
        click(calendarPart<QToolButton>(w, "qt_calendar_yearbutton"));
        auto* year = calendarPart<QSpinBox>(w, "qt_calendar_yearedit");
        EXPECT_TRUE(year != nullptr && year->isVisible() && year->hasFocus());
        return year;
    }
    // Chooses the month from the menu of the month in the calendar's header.
    void chooseMonth(comm::ChangeRTCFrm& w, int month)
    {
        auto* button = calendarPart<QToolButton>(w, "qt_calendar_monthbutton");
        ASSERT_NE(button, nullptr);
        bool chosen = false;
        // The menu runs its own event loop while it is open.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QAction* action = menu->actions().at(month - 1);
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            chosen = true;
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(chosen);
    }

    shell::ScriptedUi ui;
    // The module's clock as the device poll keeps it, which the window shows.
    std::int32_t polledClock = 0;
};

TEST_F(DeviceClockWindowTest, LoadShowsTheDeviceClockAndOkWritesTheModule)
{
    CountingPoll poll;
    shell::installMonitorServices(&poll);
    polledClock = static_cast<std::int32_t>(secondsSince1970(2001, 7, 1, 19, 4, 5));
    comm::ChangeRTCFrm w(polledClock);
    EXPECT_EQ(poll.calls, 1);
    EXPECT_EQ(poll.forcedCalls, 0);
    EXPECT_TRUE(w.RTCFrmTimer()->isActive());
    EXPECT_EQ(w.RTCFrmTimer()->interval(), 200);
    EXPECT_EQ(w.TimeTxt(0)->text(), QStringLiteral("12"));
    EXPECT_EQ(w.TimeTxt(1)->text(), QStringLiteral("04"));
    EXPECT_EQ(w.TimeTxt(2)->text(), QStringLiteral("05"));
    EXPECT_EQ(w.MonthView1()->selectedDate(), QDate(2001, 7, 1));

    enter(w, QDate(2001, 1, 1), "0", "0", "0");
    w.findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(deviceClock(), secondsSince1970(2001, 1, 1, 8, 0, 0));
    EXPECT_TRUE(errors().empty());
    shell::installMonitorServices(nullptr);
}

TEST_F(DeviceClockWindowTest, RefusedWriteIsListedAndTheDialogCloses)
{
    const std::int64_t before = deviceClock();
    setFault(0x2000, 4, {sim::vok::SdoFault::Kind::Abort, 0ms, 0x08000020});
    comm::ChangeRTCFrm w(polledClock);
    enter(w, QDate(2001, 7, 1), "12", "0", "0");
    w.OkBtn_Click();
    clearFaults();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].Kind, shell::SdoErrorWrite);
    EXPECT_EQ(errors()[0].ObjectKey, comm::DeviceClockKey);
    EXPECT_NE(errors()[0].Code, 0);
    EXPECT_NEAR(deviceClock(), before, 2);
}

TEST_F(DeviceClockWindowTest, OutOfRangeIsRefusedWithoutWritingAndAbortWritesNothing)
{
    const std::int64_t before = deviceClock();
    comm::ChangeRTCFrm w(polledClock);
    enter(w, QDate(2040, 1, 1), "0", "0", "0");
    chain->clearWire();
    w.OkBtn_Click();
    EXPECT_EQ(chain->sentCount(0x605), 0u);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].icon, shell::MsgIcon::Exclamation);
    EXPECT_EQ(w.result(), 0);   // still open for a correction

    enter(w, QDate(2001, 1, 1), "0", "0", "0");
    w.findChild<QPushButton*>(QStringLiteral("AbortBtn"))->click();
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_FALSE(w.RTCFrmTimer()->isActive());
    EXPECT_EQ(chain->sentCount(0x605), 0u);
    EXPECT_NEAR(deviceClock(), before, 2);
}

TEST_F(DeviceClockWindowTest, OkWithAFieldOutOfRangeShowsTheRangeMessageAndWritesNothing)
{
    const std::int64_t before = deviceClock();
    comm::ChangeRTCFrm w(polledClock);
    auto* ok = w.findChild<QPushButton*>(QStringLiteral("OkBtn"));
    for (const auto& texts : kOutOfRangeFields) {
        SCOPED_TRACE(std::string(texts[0]) + " " + texts[1] + " " + texts[2]);
        ui.clear();
        enter(w, QDate(2001, 1, 1), texts[0], texts[1], texts[2]);
        chain->clearWire();
        ok->click();
        EXPECT_EQ(chain->sentCount(0x605), 0u);
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_EQ(ui.messages()[0].text, QStringLiteral("The date and time lie outside the range of the module clock!"));
        EXPECT_EQ(w.result(), 0);
    }
    EXPECT_NEAR(deviceClock(), before, 2);
}

// Picking a year in the calendar's header with the keyboard: Enter in the
// year box takes the year and nothing else; the typed hour and the picked day
// stay, and Ok writes what the boxes and the calendar show.
TEST_F(DeviceClockWindowTest, EnterInTheYearBoxTakesTheYearAndOkWritesTheTypedHourOnThePickedDay)
{
    polledClock = static_cast<std::int32_t>(secondsSince1970(2001, 1, 10, 18, 4, 5));   // 10:04:05 local
    comm::ChangeRTCFrm w(polledClock);
    w.show();
    QApplication::setActiveWindow(&w);
    QCalendarWidget* calendar = w.MonthView1();
    ASSERT_EQ(calendar->selectedDate(), QDate(2001, 1, 10));

    QLineEdit* hour = w.TimeTxt(0);
    QTest::mouseClick(hour, Qt::LeftButton);
    hour->selectAll();
    QTest::keyClicks(hour, "12");

    auto* days = calendar->findChild<QTableView*>();
    ASSERT_NE(days, nullptr);
    QModelIndex fourteenth;
    for (int row = 0; row < days->model()->rowCount() && !fourteenth.isValid(); ++row)
        for (int column = 0; column < days->model()->columnCount(); ++column) {
            const QModelIndex cell = days->model()->index(row, column);
            if (row > 0 && column > 0 && cell.data().toInt() == 14)
                fourteenth = cell;
        }
    ASSERT_TRUE(fourteenth.isValid());
    QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(fourteenth).center());
    ASSERT_EQ(calendar->selectedDate(), QDate(2001, 1, 14));

    QToolButton* yearButton = nullptr;
    for (QToolButton* button : calendar->findChildren<QToolButton*>())
        if (button->text() == QStringLiteral("2001"))
            yearButton = button;
    ASSERT_NE(yearButton, nullptr);
    QTest::mouseClick(yearButton, Qt::LeftButton);
    auto* year = calendar->findChild<QSpinBox*>();
    ASSERT_NE(year, nullptr);
    ASSERT_TRUE(year->isVisible());
    year->selectAll();
    QTest::keyClicks(year, "2005");
    QTest::keyClick(year, Qt::Key_Return);

    EXPECT_EQ(hour->text(), QStringLiteral("12"));
    EXPECT_EQ(w.TimeTxt(1)->text(), QStringLiteral("04"));
    EXPECT_EQ(w.TimeTxt(2)->text(), QStringLiteral("05"));
    EXPECT_EQ(calendar->selectedDate(), QDate(2005, 1, 14));
    EXPECT_EQ(w.result(), 0) << "still open";

    w.findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(deviceClock(), secondsSince1970(2005, 1, 14, 20, 4, 5));
}

// The month menu, the arrows and a new year in the year box turn the page and
// take the picked day along, to the month's last day when it has fewer days;
// Ok writes the day the page shows.
TEST_F(DeviceClockWindowTest, TurningThePageTakesThePickedDayAlong)
{
    struct Case {
        const char* what;
        QDate picked;
        std::function<void(comm::ChangeRTCFrm&)> turn;
        QDate shown;
    };
    const Case cases[] = {
        {"next-month arrow", QDate(2001, 1, 31),
         [](comm::ChangeRTCFrm& w) { click(calendarPart<QToolButton>(w, "qt_calendar_nextmonth")); },
         QDate(2001, 2, 28)},
        {"previous-month arrow", QDate(2001, 3, 31),
         [](comm::ChangeRTCFrm& w) { click(calendarPart<QToolButton>(w, "qt_calendar_prevmonth")); },
         QDate(2001, 2, 28)},
        {"month menu", QDate(2028, 12, 12), [this](comm::ChangeRTCFrm& w) { chooseMonth(w, 3); }, QDate(2028, 3, 12)},
        {"month menu, shorter month", QDate(2001, 1, 31), [this](comm::ChangeRTCFrm& w) { chooseMonth(w, 4); },
         QDate(2001, 4, 30)},
        {"year box", QDate(2004, 2, 29),
         [this](comm::ChangeRTCFrm& w) {
             QSpinBox* year = openYearBox(w);
             year->selectAll();
             QTest::keyClicks(year, "2005");
             QTest::keyClick(year, Qt::Key_Return);
         },
         QDate(2005, 2, 28)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<comm::ChangeRTCFrm> w;
        open(w, QDateTime(c.picked, QTime(10, 4, 5)));
        c.turn(*w);
        QCalendarWidget* calendar = w->MonthView1();
        EXPECT_EQ(calendar->yearShown(), c.shown.year());
        EXPECT_EQ(calendar->monthShown(), c.shown.month());
        EXPECT_EQ(calendar->selectedDate(), c.shown);
        w->findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
        EXPECT_EQ(w->result(), QDialog::Accepted);
        EXPECT_EQ(deviceClock(), *comm::LocalToDeviceClock(shell::DayValue(QDateTime(c.shown, QTime(10, 4, 5)))));
    }
}

// The year box moves the picked day only by a new year; however it closes,
// the focus goes back to the calendar, where Enter presses Ok, which writes
// the typed hour on the picked day.
TEST_F(DeviceClockWindowTest, TheYearBoxMovesThePickedDayOnlyByANewYearAndHandsTheFocusBack)
{
    struct Case {
        const char* what;
        std::function<void(comm::ChangeRTCFrm&, QSpinBox*)> close;
        QDate picked;
    };
    const Case cases[] = {
        {"Escape", [](comm::ChangeRTCFrm&, QSpinBox* year) { QTest::keyClick(year, Qt::Key_Escape); },
         QDate(2000, 12, 10)},
        {"Escape after a typed year",
         [](comm::ChangeRTCFrm&, QSpinBox* year) {
             year->selectAll();
             QTest::keyClicks(year, "2005");
             QTest::keyClick(year, Qt::Key_Escape);
         },
         QDate(2000, 12, 10)},
        {"Enter on the same year", [](comm::ChangeRTCFrm&, QSpinBox* year) { QTest::keyClick(year, Qt::Key_Return); },
         QDate(2000, 12, 10)},
        {"a click outside the box", [](comm::ChangeRTCFrm& w, QSpinBox*) { click(w.TimeTxt(1)); },
         QDate(2000, 12, 10)},
        {"Enter on a new year",
         [](comm::ChangeRTCFrm&, QSpinBox* year) {
             year->selectAll();
             QTest::keyClicks(year, "2005");
             QTest::keyClick(year, Qt::Key_Return);
         },
         QDate(2005, 12, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<comm::ChangeRTCFrm> w;
        open(w, QDateTime(QDate(2001, 1, 10), QTime(10, 4, 5)));
        typeHour(*w, "12");
        click(calendarPart<QToolButton>(*w, "qt_calendar_prevmonth"));
        QCalendarWidget* calendar = w->MonthView1();
        EXPECT_EQ(calendar->selectedDate(), QDate(2000, 12, 10)) << "the arrow took it along";
        QSpinBox* year = openYearBox(*w);
        ASSERT_NE(year, nullptr);
        c.close(*w, year);
        EXPECT_FALSE(year->isVisible());
        EXPECT_EQ(calendar->selectedDate(), c.picked);
        EXPECT_EQ(calendar->yearShown(), c.picked.year());
        EXPECT_EQ(w->result(), 0) << "still open";
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus, calendarPart<QWidget>(*w, "qt_calendar_calendarview")) << "the calendar's days have the focus";

        QTest::keyClick(focus, Qt::Key_Return);
        EXPECT_EQ(w->result(), QDialog::Accepted) << "Enter pressed Ok";
        EXPECT_EQ(deviceClock(), *comm::LocalToDeviceClock(shell::DayValue(QDateTime(c.picked, QTime(12, 4, 5)))));
    }
}

TEST_F(DeviceClockWindowTest, NowFreezesTheFieldsAtThePcTime)
{
    comm::ChangeRTCFrm w(polledClock);
    const QDateTime before = QDateTime::currentDateTime();
    w.NowBtn_Click();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w.TimeTxt(i)->text().size(), 2);
    const QDateTime shown(w.MonthView1()->selectedDate(),
                          QTime(w.TimeTxt(0)->text().toInt(), w.TimeTxt(1)->text().toInt(),
                                w.TimeTxt(2)->text().toInt()));
    EXPECT_LE(std::abs(before.secsTo(shown)), 2);
    // The clock display no longer overwrites them.
    const QString hour = w.TimeTxt(0)->text();
    polledClock += 7200;
    w.RTCFrmTimer_Timer();
    EXPECT_EQ(w.TimeTxt(0)->text(), hour);
}

} // namespace
} // namespace korvane::test
