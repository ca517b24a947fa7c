// The module window over the simulated module: the edit fields' clamps, the
// analog output shown and edited, what the module reported, the status-bar
// hints, and its buttons (Clear Errors only to a connected module of a known
// type, the digital I/O windows, the clock dialog).
#include "module_io_fixture.h"

#include "comm/device_clock.h"
#include "comm/parameter_transfer.h"
#include "comm/windows/device_clock_window.h"
#include "monitor/status_texts.h"
#include "parameters/module_fields.h"
#include "shell/core/day_values.h"
#include "shell/core/text_tables.h"
#include "shell/ui/color_code.h"
#include "shell/windows/status_panel.h"
#include "support/typed_keys.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace korvane::test {
namespace {

using parameters::NerxModuleFrm;
using shell::FormId;

// Drives the real module window over a simulated module and checks what it stores, shows, marks
// and sends. Edits go from the fields into the workspace data; reported values come back through a
// slow poll pass into the actual data and reach the window on a display refresh. Workspace, device
// data, online flag and device profile are shared program state, so tests set them directly to
// stage a situation. The helpers imitate user input and read back the lists and the status bar.
class ModuleWindowTest : public ModuleIoTest {
protected:
    // Whether the calendar shows a box with a date being typed.
    static bool typedDateShown(const QCalendarWidget& calendar)
    {
        // Labels and other subclasses of QFrame are found too, so the exact meta-object is
        // compared to keep only a plain frame.
        for (const QFrame* frame : calendar.findChildren<QFrame*>(Qt::FindDirectChildrenOnly))
            if (frame->metaObject() == &QFrame::staticMetaObject && frame->isVisible())
                return true;
        return false;
    }
    static void pressEnter(QLineEdit* field)
    {
        // sendEvent delivers the key at once, so the field has handled it when this helper
        // returns.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
    }
    static void choose(QComboBox* list, int index)
    {
        // Setting the index from code does not emit activated, which Qt keeps for a user's choice,
        // so the signal is emitted by hand afterwards.
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    QString hintOver(QWidget* control)
    {
        // The panel is emptied first, so a hint left by an earlier control cannot pass for this
        // one's.
        window->panel("Status")->setText(QString());
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), control->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(control, &move);
        return window->panel("Status")->text();
    }
    static QStringList linesOf(const QListWidget* list)
    {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }
    // The lines of the given bits (0 to 31), numbered from 01, in the order given.
    static QStringList expectedLines(std::initializer_list<int> bits, const std::array<QString, 33>& texts)
    {
        QStringList lines;
        // Bit 4 becomes "05: " followed by text 4: the number shown is one above the bit and
        // padded to two digits.
        for (int b : bits)
            lines << QStringLiteral("%1: ").arg(b + 1, 2, 10, QLatin1Char('0')) + texts[static_cast<std::size_t>(b)];
        return lines;
    }
    // The module reports its status words; the poll reads them and one display refresh runs.
    void reportWords(std::uint32_t errorWord, std::uint32_t warningWord)
    {
        // The order matters: the module must hold the words before the slow pass reads them, and
        // the refresh shows only what the poll has read.
        chain->node().withModule([&](ServoModule& sm) {
            sm.setModuleErrorWord(errorWord);
            sm.setModuleWarningWord(warningWord);
        });
        slowPass();
        window->RefreshMonitor();
    }
};

// Each case types into one field and then leaves it or presses Enter. The clamped value is in the
// workspace from the keystroke on, but the corrected text and the changed flag follow only when
// the edit is finished.
TEST_F(ModuleWindowTest, EachFieldStoresItsTextClampedAndShowsTheStoredValueOnLeaving)
{
    shell::ModulData& w = shell::model().WorkspaceModul;
    // Choice 2 in the list edits element 1, since entry 0 of the list means no output.
    w.AnalogOut[1] = {10, 0x10, 3};
    NerxModuleFrm& m = open<NerxModuleFrm>(FormId::NerxModuleFrm);
    choose(m.AONumberCbo(), 2);

    enum class Field { Axes, Value, Address, Gain };
    struct Case {
        Field field;
        const char* typed;
        bool byEnter;
        std::int32_t stored;
        const char* shown;
    };
    // Addresses are read as hexadecimal: "300" is 768, above the limit of 767, so it is stored as
    // 767 and shown as "2FF". Text that is no number is stored as 0. Out-of-range numbers go to
    // the nearer limit, so a gain of 50 becomes 31 and -1 becomes 0.
    const Case cases[] = {
        {Field::Axes, "7", false, 3, "3"},      {Field::Axes, "2", true, 2, "2"},
        {Field::Axes, "x", false, 0, "0"},      {Field::Axes, "-1", false, 0, "0"},
        {Field::Value, "abc", false, 0, "0"},   {Field::Value, "-123", true, -123, "-123"},
        {Field::Value, "99999", false, 32767, "32767"}, {Field::Value, "-40000", false, -32768, "-32768"},
        {Field::Address, "300", false, 767, "2FF"}, {Field::Address, "1f", true, 31, "1F"},
        {Field::Address, "2ff", false, 767, "2FF"}, {Field::Address, "xyz", false, 0, "0"},
        {Field::Gain, "50", false, 31, "31"},   {Field::Gain, "-1", false, 0, "0"},
        {Field::Gain, "7", true, 7, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Value, Address and Gain are 1 to 3 in the enum, while the analog text fields count from
        // 0. The enum order must therefore match the order of the fields.
        QLineEdit* field = c.field == Field::Axes ? m.SetParamAxesTxt() : m.AnalogOutputTxt(static_cast<int>(c.field) - 1);
        const auto stored = [&]() -> std::int32_t {
            switch (c.field) {
            case Field::Axes: return w.AxesNum;
            case Field::Value: return w.AnalogOut[1].Value;
            case Field::Address: return w.AnalogOut[1].Adress;
            case Field::Gain: return w.AnalogOut[1].Gain;
            }
            return -1;
        };
        // Cleared for each case, so that the flag found set at the end comes from this edit.
        shell::shared().WorkspaceChanged = false;
        typeInto(field, QString::fromLatin1(c.typed));
        EXPECT_EQ(stored(), c.stored) << "stored at the keystroke";
        EXPECT_EQ(field->text(), QString::fromLatin1(c.typed)) << "the text stays until the field is left";
        EXPECT_FALSE(shell::shared().WorkspaceChanged);
        c.byEnter ? pressEnter(field) : leave(field);
        EXPECT_EQ(field->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(stored(), c.stored);
        EXPECT_TRUE(shell::shared().WorkspaceChanged);
    }
    EXPECT_EQ(w.AnalogOut[0], shell::AnalogOutPar{}) << "only the chosen output changes";

    typeInto(m.ModulDescTxt(), QStringLiteral("Press 4"));
    EXPECT_EQ(w.ModelDesc, QStringLiteral("Press 4"));
    // List entries count from 0 and module types from 1, so entry 2 stores type 3.
    choose(m.ModulTypeCbo(), 2);
    EXPECT_EQ(w.ModulType, 3);
}

// Covers the way from stored analog values to the fields, the hints made from the device's values,
// and the choice of output surviving a close and reopen.
TEST_F(ModuleWindowTest, TheChosenAnalogOutputIsShownClampedAndKeptWhileTheWindowIsClosed)
{
    shell::ModelData& data = shell::model();
    // Elements 2 and 3 are choices 3 and 4. The gain of 50 and the address 0x300 lie above the
    // limits of 31 and 0x2FF, so showing them has to clamp them.
    data.WorkspaceModul.AnalogOut[2] = {1000, 0x1A0, 50};   // a gain from a workspace file
    data.WorkspaceModul.AnalogOut[3] = {-5, 0x300, 4};
    data.DeviceModul.AnalogOut[2] = {5, 0x2FF, 7};
    data.DeviceModul.AxesNum = 3;
    NerxModuleFrm& m = open<NerxModuleFrm>(FormId::NerxModuleFrm);

    struct Case {
        int choice;
        const char* texts[3];
        bool enabled;
    };
    // Choice 0 stands for no output: dashes in disabled fields. It comes first and last, so both
    // the opening state and the way back from a real output are covered.
    const Case cases[] = {
        {0, {"-", "-", "-"}, false},
        {3, {"1000", "1A0", "31"}, true},
        {4, {"-5", "2FF", "4"}, true},
        {0, {"-", "-", "-"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        choose(m.AONumberCbo(), c.choice);
        EXPECT_EQ(m.AONumber, c.choice);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(m.AnalogOutputTxt(i)->text(), QString::fromLatin1(c.texts[i])) << i;
            EXPECT_EQ(m.AnalogOutputTxt(i)->isEnabled(), c.enabled) << i;
        }
    }
    // Showing an output is not read-only: the clamped value is written back to the workspace.
    EXPECT_EQ(data.WorkspaceModul.AnalogOut[2].Gain, 31) << "clamped when shown";
    EXPECT_EQ(data.WorkspaceModul.AnalogOut[3].Adress, 767);

    // The hints take their device values from the chosen output, here element 2 of the device
    // data, and not from the workspace values in the fields.
    choose(m.AONumberCbo(), 3);
    EXPECT_EQ(hintOver(m.AnalogOutputTxt(0)), QStringLiteral("Device value: 5  Limit: -32768 - 32767"));
    EXPECT_EQ(hintOver(m.AnalogOutputTxt(1)), QStringLiteral("Device value: 2FFh  Limit: 00h - FFh"));
    EXPECT_EQ(hintOver(m.AnalogOutputTxt(2)), QStringLiteral("Device value: 7  Limit: 0 - 31"));
    EXPECT_EQ(hintOver(m.SetParamAxesTxt()), QStringLiteral("Device value: 3  Limit: 0 - 3"));
    EXPECT_EQ(hintOver(m.ModulFrames(2)), QStringLiteral("Unchangable Paramters of Nerx-Modul"));
    EXPECT_EQ(hintOver(m.ModulFrames(5)), QStringLiteral("Digital Outputs"));

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&m, &escape);
    EXPECT_FALSE(m.Active());
    // Changed while the window is closed. Finding 1234 after reopening shows that the fields are
    // filled afresh from the workspace for the output still chosen.
    data.WorkspaceModul.AnalogOut[2].Value = 1234;
    window->ShowForm(FormId::NerxModuleFrm, false);
    EXPECT_TRUE(m.Active());
    EXPECT_EQ(m.AONumberCbo()->currentIndex(), 3);
    EXPECT_EQ(m.AnalogOutputTxt(0)->text(), QStringLiteral("1234"));
}

// Begins with the values uploaded from the simulated module, then puts chosen values straight into
// the shared data and redraws the form.
TEST_F(ModuleWindowTest, TheWindowShowsWhatTheModuleReported)
{
    attach();
    comm::UploadAllParameters();
    shell::ModelData& data = shell::model();
    NerxModuleFrm& m = open<NerxModuleFrm>(FormId::NerxModuleFrm);
    EXPECT_EQ(m.SetParamLbl(1)->text(), QStringLiteral("3.08"));
    // The text objects arrive padded with blanks to 16 characters, and the labels show them with
    // the padding.
    EXPECT_EQ(m.SetParamLbl(3)->text(), QStringLiteral("07/2003").leftJustified(16));
    EXPECT_EQ(m.SetParamLbl(2)->text(), QStringLiteral("Korvane").leftJustified(16));
    EXPECT_EQ(m.SetParamLbl(0)->text(), QStringLiteral("000001").leftJustified(16));

    struct Case {
        const char* what;
        std::int32_t modulType;
        std::int32_t dspVersion;
        std::int32_t clock;
        int typeEntry;
        const char* version;
        const char* time;
        const char* date;
        bool runtimeError;
    };
    // Versions are in hundredths, so 7 gives "0.07". Clocks are seconds since 1970 in UTC, shown
    // in local time: 1073741824 is 13:37:04 UTC and appears as 05:37:04, eight hours behind, while
    // the June clock is seven hours behind. Type 0 and type 5 both leave the list without an
    // entry, but only type 5 reports an error.
    const Case cases[] = {
        {"type 2", 2, 123, 1073741824, 1, "1.23", "05:37:04", "10. Jan., 2004", false},
        {"no type", 0, 7, 0, -1, "0.07", "16:00:00", "31. Dec., 1969", false},
        {"a type the list lacks, in summer time", 5, 1000, 1120000000, -1, "10.00", "16:06:40", "28. Jun., 2005", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data.WorkspaceModul.ModulType = c.modulType;
        actual().DSPVersion = c.dspVersion;
        actual().DeviceClock = c.clock;
        // The error list grows over the cases, so each case compares with the count it started
        // from.
        const std::size_t errorsBefore = errors().size();
        m.Refresh_Form();
        EXPECT_EQ(m.ModulTypeCbo()->currentIndex(), c.typeEntry);
        EXPECT_EQ(data.WorkspaceModul.ModulType, c.modulType) << "showing keeps the type";
        EXPECT_EQ(m.SetParamLbl(1)->text(), QString::fromLatin1(c.version));
        EXPECT_EQ(m.TimeDateLbl(0)->text(), QString::fromLatin1(c.time));
        EXPECT_EQ(m.TimeDateLbl(1)->text(), QString::fromLatin1(c.date));
        ASSERT_EQ(errors().size(), errorsBefore + (c.runtimeError ? 1 : 0));
        if (c.runtimeError) {
            EXPECT_EQ(errors().back().Kind, shell::SdoErrorRuntime);
            EXPECT_EQ(errors().back().Flag, 1);
        }
    }

    data.WorkspaceModul.AxesNum = 9;
    m.Refresh_Form();
    EXPECT_EQ(data.WorkspaceModul.AxesNum, 3) << "clamped as soon as it is shown";
    EXPECT_EQ(m.SetParamAxesTxt()->text(), QStringLiteral("3"));
    EXPECT_TRUE(shell::shared().Online);
    // Node 0 means no device: redrawing the form is enough to take the program offline.
    data.WorkspaceComm.NodeID = 0;
    m.Refresh_Form();
    EXPECT_FALSE(shell::shared().Online);
}

// A click has to be refused when the program is offline or the device profile is 0. A refusal
// sends nothing and leaves a message in the status bar, whereas a successful clear leaves the
// status bar empty.
TEST_F(ModuleWindowTest, ClearErrorsWritesOnlyToAConnectedModuleOfAKnownType)
{
    struct Case {
        const char* what;
        bool online;
        std::int32_t profile;
        bool written;
    };
    const Case cases[] = {
        {"offline", false, 100, false},
        {"a device of another type", true, 0, false},
        {"a connected module", true, 100, true},
    };
    attach();
    poll.PollDevice(true);
    NerxModuleFrm& m = open<NerxModuleFrm>(FormId::NerxModuleFrm);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, because a successful clear leaves 0 in the module.
        chain->node().withModule([](ServoModule& sm) { sm.setModuleErrorWord(0x21); });
        ASSERT_EQ(moduleWord(0x2100, 1), 0x21);
        // Staged by hand after the poll. No poll pass runs between here and the click, so these
        // values are the ones the button sees.
        shell::shared().Online = c.online;
        shell::shared().DeviceProfile = c.profile;
        window->panel("Status")->setText(QString());
        // Forgets the earlier traffic, so that the writes counted below come from the click alone.
        chain->clearWire();
        m.ClearBtn()->click();
        EXPECT_EQ(sdoWrites(), (c.written ? std::vector<ObjectRef>{{0x2100, 1}} : std::vector<ObjectRef>{}));
        EXPECT_EQ(moduleWord(0x2100, 1), c.written ? 0 : 0x21);
        EXPECT_EQ(window->panel("Status")->text().isEmpty(), c.written);
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(ModuleWindowTest, TheButtonsOpenTheDigitalIoWindowsAndTheClockDialog)
{
    attach();
    poll.PollDevice(true);
    NerxModuleFrm& m = open<NerxModuleFrm>(FormId::NerxModuleFrm);
    // Button 0 opens the outputs and button 1 the inputs, and opening the second window leaves the
    // first one active and visible.
    m.DIOBtn(0)->click();
    m.DIOBtn(1)->click();
    auto* out = dynamic_cast<parameters::DOFrm*>(window->form(FormId::DOFrm));
    auto* in = dynamic_cast<parameters::DIFrm*>(window->form(FormId::DIFrm));
    ASSERT_TRUE(out && in);
    EXPECT_TRUE(out->Active() && out->isVisible());
    EXPECT_TRUE(in->Active() && in->isVisible());
    EXPECT_EQ(m.DIOBtn(0)->text(), QStringLiteral("Digital &Outputs..."));
    EXPECT_EQ(m.ClearBtn()->text(), QStringLiteral("&Clear Errors"));

    // Setting the clock needs a device of a known type: with profile 0 the click opens no dialog.
    for (const std::int32_t profile : {0, 100}) {
        SCOPED_TRACE(profile);
        // Drops the interactions recorded so far, so the count below is for this click only.
        script.clear();
        shell::shared().DeviceProfile = profile;
        m.SetRTCBtn()->click();
        const auto dialogs = script.interactions(shell::Interaction::Kind::Dialog);
        ASSERT_EQ(dialogs.size(), profile ? 1u : 0u);
        if (profile) {
            EXPECT_EQ(dialogs[0].dialogName, QStringLiteral("ChangeRTCFrm"));
        }
    }
}

// Set new opens the clock dialog on the clock the poll read; turning the
// calendar's page takes the picked day along, and Ok writes it to the module.
// The clock dialog opened by "Set new" shows the polled clock, and what the
// user does on the calendar's page writes the day the page shows.
TEST_F(ModuleWindowTest, SetNewShowsThePolledClockAndThePagesDayReachesTheModule)
{
    struct Case {
        const char* what;
        std::function<void(comm::ChangeRTCFrm&)> act;
        QDate written;
    };
    const Case cases[] = {
        {"the next month's page, Ok",
         [](comm::ChangeRTCFrm& clock) {
             QCalendarWidget* calendar = clock.MonthView1();
             auto* nextMonth = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
             ASSERT_NE(nextMonth, nullptr);
             nextMonth->click();
             // Turning the page keeps the day number where it can: February 2001 has no 31st, so
             // the selection moves to the 28th, and that day is what Ok must write.
             EXPECT_EQ(calendar->selectedDate(), QDate(2001, 2, 28));
             clock.findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
         },
         QDate(2001, 2, 28)},
        // The calendar takes no typed date: neither at once nor after a pause.
        {"digits typed into the days, Enter",
         [](comm::ChangeRTCFrm& clock) {
             QCalendarWidget* calendar = clock.MonthView1();
             auto* days = calendar->findChild<QTableView*>();
             ASSERT_NE(days, nullptr);
             for (const QChar digit : QStringLiteral("15")) {
                 // Each digit is sent as a press and a release, as a keyboard would send it, to
                 // the table of days, which is where the calendar takes its keys.
                 for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                     QKeyEvent key(type, digit.unicode(), Qt::NoModifier, QString(digit));
                     QApplication::sendEvent(days, &key);
                 }
             }
             // Until the calendar shows no date being typed any more.
             ASSERT_TRUE(QTest::qWaitFor([calendar] { return !typedDateShown(*calendar); }));
             // Had the calendar accepted the digits, the 15th would be selected by now.
             EXPECT_EQ(calendar->selectedDate(), QDate(2001, 1, 31));
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QApplication::sendEvent(days, &enter);
             EXPECT_FALSE(clock.isVisible()) << "Enter pressed Ok";
         },
         QDate(2001, 1, 31)},
    };
    attach();
    shell::shared().DeviceProfile = 100;
    const QTime time(10, 4, 5);
    NerxModuleFrm& m = open<NerxModuleFrm>(FormId::NerxModuleFrm);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The result is dereferenced unchecked, which requires a local time that the device clock
        // can express. 31 January is chosen because the next month is shorter.
        const std::int32_t before = *comm::LocalToDeviceClock(shell::DayValue(QDateTime(QDate(2001, 1, 31), time)));
        ASSERT_EQ(comm::WriteSdoValue(comm::DeviceClockKey, before, 1.0), 0);
        // The dialog starts from the polled clock, not from a fresh read, so the value just
        // written has to pass through a slow pass first.
        slowPass();

        bool answered = false;
        // The answer is registered before the click, because the dialog is handled while click is
        // still running. An ASSERT in here ends only the callback, so the flag tells the test
        // whether the dialog was really reached.
        script.answerDialog([&](QDialog& dialog) {
            auto* clock = dynamic_cast<comm::ChangeRTCFrm*>(&dialog);
            ASSERT_NE(clock, nullptr);
            EXPECT_EQ(clock->MonthView1()->selectedDate(), QDate(2001, 1, 31));
            c.act(*clock);
            answered = true;
        });
        // Cleared after the preparing write to the clock, which would otherwise be counted with
        // the one expected from Ok.
        chain->clearWire();
        m.SetRTCBtn()->click();
        ASSERT_TRUE(answered);
        EXPECT_EQ(sdoWrites(), (std::vector<ObjectRef>{{0x2000, 4}}));
        std::int32_t after = 0;
        ASSERT_EQ(comm::ReadSdoValue(comm::DeviceClockKey, after, 1.0), 0);
        // Only the date may change: the time of 10:04:05 has to survive the dialog. In the second
        // case the date stays too, so the value equals the one written before.
        EXPECT_EQ(after, *comm::LocalToDeviceClock(shell::DayValue(QDateTime(c.written, time))));
    }
}

// Runs through a chain of word pairs. Each case first expects freshly built lists, then adds a
// marker line to both and reports the same words again, expecting the markers to survive.
TEST_F(ModuleWindowTest, TheStatusListsShowTheModuleWordsAndAreRebuiltOnlyWhenAWordChanges)
{
    shell::InitErrorTexts();
    const shell::ErrorTextTables& texts = shell::errorTexts();
    attach();
    shell::shared().DeviceProfile = 100;
    NerxModuleFrm& m = open<NerxModuleFrm>(FormId::NerxModuleFrm);

    struct Case {
        const char* what;
        std::uint32_t errorWord;
        std::uint32_t warningWord;
        std::initializer_list<int> errorBits;
        std::initializer_list<int> warningBits;
    };
    // The order is part of the test, as each case starts from the words of the one before. The
    // second changes only the warning word and the third only the error word, yet the marker must
    // be gone from both lists: a change in either word rebuilds both. 0x80000011 has bits 0, 4 and
    // 31 set, 0x40000002 bits 1 and 30.
    const Case cases[] = {
        {"bits 0, 4 and 31 of the error word", 0x80000011u, 0, {0, 4, 31}, {}},
        {"a warning joins", 0x80000011u, 0x40000002u, {0, 4, 31}, {1, 30}},
        {"the errors go", 0, 0x40000002u, {}, {1, 30}},
        {"every bit", 0xFFFFFFFFu, 0x80000000u,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
          29, 30, 31},
         {31}},
        {"both words back to 0", 0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reportWords(c.errorWord, c.warningWord);
        const QStringList errorLines = expectedLines(c.errorBits, texts.ModulStatus1Texts);
        const QStringList warningLines = expectedLines(c.warningBits, texts.ModulStatus2Texts);
        EXPECT_EQ(linesOf(m.ErrorList()), errorLines);
        EXPECT_EQ(linesOf(m.WarningList()), warningLines);

        // Unchanged words leave both lists as they are: neither emptied nor refilled.
        m.ErrorList()->addItem(QStringLiteral("kept"));
        m.WarningList()->addItem(QStringLiteral("kept"));
        reportWords(c.errorWord, c.warningWord);
        EXPECT_EQ(linesOf(m.ErrorList()), errorLines + QStringList{QStringLiteral("kept")});
        EXPECT_EQ(linesOf(m.WarningList()), warningLines + QStringList{QStringLiteral("kept")});
    }
}

// Rebuilding only on a change must not leave a newly opened window empty when the words were
// already known before it opened.
TEST_F(ModuleWindowTest, AWindowOpenedWhileTheWordsStayTheSameShowsThem)
{
    shell::InitErrorTexts();
    const shell::ErrorTextTables& texts = shell::errorTexts();
    attach();
    shell::shared().DeviceProfile = 100;
    // The words are polled and refreshed for a while before the window opens.
    for (int tick = 0; tick < 2; ++tick)
        reportWords(0x80000011u, 0x4u);
    NerxModuleFrm& m = open<NerxModuleFrm>(FormId::NerxModuleFrm);
    reportWords(0x80000011u, 0x4u);
    EXPECT_EQ(linesOf(m.ErrorList()), expectedLines({0, 4, 31}, texts.ModulStatus1Texts));
    EXPECT_EQ(linesOf(m.WarningList()), expectedLines({2}, texts.ModulStatus2Texts));

    // Whatever its lists held when it closed, the window opened again builds them anew, each line once.
    m.close();
    m.ErrorList()->clear();
    m.WarningList()->clear();
    // The lists were emptied behind the window's back and the words stay the same, so only the
    // reopening can cause them to be filled.
    NerxModuleFrm& again = open<NerxModuleFrm>(FormId::NerxModuleFrm);
    reportWords(0x80000011u, 0x4u);
    EXPECT_EQ(linesOf(again.ErrorList()), expectedLines({0, 4, 31}, texts.ModulStatus1Texts));
    EXPECT_EQ(linesOf(again.WarningList()), expectedLines({2}, texts.ModulStatus2Texts));
}

// With device profile 0 the status words have no meaning for this window, so a refresh empties the
// lists and sets the words themselves to 0.
TEST_F(ModuleWindowTest, ADeviceOfAnotherTypeEmptiesTheListsAndZeroesTheWordsOnEveryTick)
{
    shell::InitErrorTexts();
    attach();
    shell::shared().DeviceProfile = 100;
    NerxModuleFrm& m = open<NerxModuleFrm>(FormId::NerxModuleFrm);
    // 0x11 has two bits set and 0x2 has one, which gives the two error lines and one warning line.
    reportWords(0x11u, 0x2u);
    ASSERT_EQ(m.ErrorList()->count(), 2);
    ASSERT_EQ(m.WarningList()->count(), 1);

    shell::shared().DeviceProfile = 0;
    monitor::ActualData& d = actual();
    // The second tick shows that the words are zeroed on each refresh and not just once when the
    // profile changes.
    for (int tick = 0; tick < 2; ++tick) {
        SCOPED_TRACE(tick);
        d.ModulStatus1 = 0x11;
        d.ModulStatus2 = 0x2;
        // Only the display is refreshed here. A slow pass would read the words from the module
        // again and replace the ones set by hand.
        window->RefreshMonitor();
        EXPECT_EQ(m.ErrorList()->count(), 0);
        EXPECT_EQ(m.WarningList()->count(), 0);
        EXPECT_EQ(d.ModulStatus1, 0);
        EXPECT_EQ(d.ModulStatus2, 0);
    }

    // Back to a module of a known type whose words did not change: the lists are built again.
    shell::shared().DeviceProfile = 100;
    reportWords(0x11u, 0x2u);
    EXPECT_EQ(m.ErrorList()->count(), 2);
    EXPECT_EQ(m.WarningList()->count(), 1);
}

// Works without an attached module: the clock is put straight into the actual data, and
// placeholder texts in the labels reveal whether a refresh wrote to them.
TEST_F(ModuleWindowTest, TheClockLabelsAreWrittenOnlyWhenTheDeviceClockChanges)
{
    shell::shared().DeviceProfile = 100;
    shell::model().WorkspaceComm.NodeID = 1;
    monitor::ActualData& d = actual();
    NerxModuleFrm& m = open<NerxModuleFrm>(FormId::NerxModuleFrm);
    struct Case {
        const char* what;
        std::int32_t clock;
        bool written;
    };
    // The cases build on each other. A clock of 0 equals the value at program start, so the first
    // refresh writes nothing, but the same 0 is a change after 1073741824 and is written.
    const Case cases[] = {
        {"the clock of program start", 0, false},
        {"a new clock", 1073741824, true},
        {"the same clock", 1073741824, false},
        {"back to 0", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m.TimeDateLbl(0)->setText(QStringLiteral("time"));
        m.TimeDateLbl(1)->setText(QStringLiteral("date"));
        d.DeviceClock = c.clock;
        window->RefreshMonitor();
        const monitor::ClockTexts shown = monitor::DeviceClockTexts(c.clock);
        EXPECT_EQ(m.TimeDateLbl(0)->text(), c.written ? shown.time : QStringLiteral("time"));
        EXPECT_EQ(m.TimeDateLbl(1)->text(), c.written ? shown.date : QStringLiteral("date"));
    }
    // The loop takes its expected texts from the same function for both labels; these fixed texts
    // check the result independently. The last case left the clock at 0, so this counts as a
    // change.
    d.DeviceClock = 1073741824;
    window->RefreshMonitor();
    EXPECT_EQ(m.TimeDateLbl(0)->text(), QStringLiteral("05:37:04"));
    EXPECT_EQ(m.TimeDateLbl(1)->text(), QStringLiteral("10. Jan., 2004"));
}

// Differences are shown by background colour, and the analog fields are compared only for the
// output chosen in the list.
TEST_F(ModuleWindowTest, FieldsThatDifferFromTheDeviceAreMarkedAndTheAnalogOutputsOnlyWhileOneIsChosen)
{
    shell::ModelData& data = shell::model();
    data.WorkspaceComm.NodeID = 1;
    shell::shared().Online = true;
    data.WorkspaceModul.AxesNum = 2;
    // Starting from equal copies makes each later mark the result of one deliberate change.
    data.DeviceModul = data.WorkspaceModul;
    NerxModuleFrm& m = open<NerxModuleFrm>(FormId::NerxModuleFrm);
    choose(m.AONumberCbo(), 2);
    window->RefreshMonitor();   // going online shows the window's fields anew
    // Copied again after the refresh, because showing the fields can clamp workspace values and so
    // create differences the test did not ask for.
    data.DeviceModul = data.WorkspaceModul;
    data.DeviceModul.ModelDesc = QStringLiteral("other");
    // Choice 2 shows element 1, so only the address field, index 1, may be marked for this.
    data.DeviceModul.AnalogOut[1].Adress += 1;
    window->RefreshMonitor();

    const auto code = [](QWidget* control) { return shell::BackgroundCode(*control); };
    EXPECT_EQ(code(m.ModulDescTxt()), shell::DiffColor);
    EXPECT_EQ(code(m.ModulTypeCbo()), shell::WindowBackgroundColor);
    EXPECT_EQ(code(m.SetParamAxesTxt()), shell::WindowBackgroundColor);
    EXPECT_EQ(code(m.AnalogOutputTxt(0)), shell::WindowBackgroundColor);
    EXPECT_EQ(code(m.AnalogOutputTxt(1)), shell::DiffColor);
    EXPECT_EQ(code(m.AnalogOutputTxt(2)), shell::WindowBackgroundColor);

    // On "none" the analog output fields keep their colour, though the values now agree.
    choose(m.AONumberCbo(), 0);
    // Makes the values equal, so a colour that stays shows that the comparison is skipped, not
    // that it found a difference.
    data.DeviceModul.AnalogOut[1] = data.WorkspaceModul.AnalogOut[1];
    window->RefreshMonitor();
    EXPECT_EQ(code(m.AnalogOutputTxt(1)), shell::DiffColor);
    EXPECT_EQ(code(m.ModulDescTxt()), shell::DiffColor);

    // "Number 6" compares the sixth output; offline nothing is a difference.
    choose(m.AONumberCbo(), 6);
    // Element 5 is made equal except for its gain. The address field loses the mark it had from
    // output 2 and the gain field gets one, which shows that the sixth output is compared.
    data.DeviceModul.AnalogOut[5] = data.WorkspaceModul.AnalogOut[5];
    data.DeviceModul.AnalogOut[5].Gain += 1;
    window->RefreshMonitor();
    EXPECT_EQ(code(m.AnalogOutputTxt(1)), shell::WindowBackgroundColor);
    EXPECT_EQ(code(m.AnalogOutputTxt(2)), shell::DiffColor);
    shell::shared().Online = false;
    window->RefreshMonitor();
    for (QWidget* control : {static_cast<QWidget*>(m.ModulDescTxt()), static_cast<QWidget*>(m.AnalogOutputTxt(2))})
        EXPECT_EQ(code(control), shell::WindowBackgroundColor) << control->objectName().toStdString();
}


// Each simulated model reports module data a real module of its kind has:
// within the window's limits (checked with the window's own rules) and with
// a type its list knows, so showing every analog output after an upload and
// Actualize changes nothing and marks nothing.
TEST_F(ModuleWindowTest, EverySimulatedModelReportsValuesTheWindowAccepts)
{
    const auto code = [](QWidget* control) { return shell::BackgroundCode(*control); };
    const parameters::AnalogField fields[] = {parameters::AnalogField::Value, parameters::AnalogField::Address,
                                              parameters::AnalogField::Gain};
    for (const char* model : {"Nerx", "Ners", "Nerm"}) {
        SCOPED_TRACE(model);
        attach({.model = model});
        comm::UploadAllParameters();
        ASSERT_NE(shell::shared().DeviceProfile, 0);
        ASSERT_TRUE(errors().empty());
        // A copy kept from before the window opens, to be compared with the workspace once every
        // output has been shown.
        const shell::ModulData device = shell::model().DeviceModul;

        const std::optional<int> entry = parameters::moduleTypeEntry(device.ModulType);
        ASSERT_TRUE(entry.has_value()) << device.ModulType;
        // An entry can be present and still be negative, as for a module that reports no type, so
        // having a value is not enough.
        EXPECT_GE(*entry, 0) << "a type the list shows";
        EXPECT_EQ(parameters::axesNumberOf(QString::number(device.AxesNum)), device.AxesNum);
        for (int k = 0; k < 6; ++k) {
            const shell::AnalogOutPar& output = device.AnalogOut[static_cast<std::size_t>(k)];
            for (const parameters::AnalogField field : fields) {
                // The field's text is stored back over a copy of the output. A value outside the
                // window's limits would come back clamped and differ from the original, for
                // example a gain of 50 as 31.
                shell::AnalogOutPar stored = output;
                parameters::storeAnalogField(stored, field, parameters::analogFieldText(output, field));
                EXPECT_EQ(stored, output) << "output " << k + 1 << ", field " << static_cast<int>(field);
            }
        }

        // Brings the uploaded device data into the workspace, so the window opens with both sides
        // equal and any mark would come from clamping.
        comm::ActualizeWorkspace();
        NerxModuleFrm& m = open<NerxModuleFrm>(FormId::NerxModuleFrm);
        EXPECT_EQ(m.ModulTypeCbo()->currentIndex(), *entry);
        for (int k = 1; k <= 6; ++k) {
            // Choosing an output writes clamped values back, and the refresh then compares them
            // with the device, so a clamped value would show as a mark.
            choose(m.AONumberCbo(), k);
            window->RefreshMonitor();
            for (int field = 0; field < parameters::AnalogFieldCount; ++field)
                EXPECT_EQ(code(m.AnalogOutputTxt(field)), shell::WindowBackgroundColor)
                    << "output " << k << ", field " << field;
        }
        EXPECT_EQ(shell::model().WorkspaceModul, device) << "showing clamped nothing";
        // The window is closed before the simulated chain goes away, and the next model is
        // attached to a new chain.
        m.close();
        chain.reset();
    }
}

} // namespace
} // namespace korvane::test
