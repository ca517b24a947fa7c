/*
 * Drives the record parameter dialog through its own handlers and checks both the text it shows
 * and the values it leaves in the recorder state. The fixture stores one definition with two
 * variables; a test adjusts the state first and then opens the form, because opening already
 * corrects what is stored. Edits go through type() and choose(), which call the handlers by hand,
 * except in the test that sends real key events.
 */
#include "recorder_fixture.h"

#include "recorder/windows/rec_param_frm.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

namespace korvane::test {
namespace {

using namespace recorder;

class RecParamFrmTest : public IsolatedTest, public RecorderFixture {
protected:
    RecParamFrmTest() : RecorderFixture(env) {}

    void SetUp() override
    {
        // Expected texts such as 1234.567 use a decimal point, so the locale is fixed before a
        // form shows or reads a number.
        QLocale::setDefault(QLocale::c());
        RecParamFrm::resetFirstShowing();
        RecMsgValue speed = variable(QStringLiteral("Speed"), 0, 15, true, 1, QStringLiteral("rpm"));
        // This level takes 8 characters and Current's 12345.678 takes 9, so one is shown in full
        // and the other shortened to an exponent.
        speed.TriggerLevel = 1234.567;
        speed.TriggerEdge = TriggerRise;
        RecMsgValue current = variable(QStringLiteral("Current"), 16, 31, true, 1, QStringLiteral("A"));
        current.TriggerLevel = 12345.678;
        current.TriggerEdge = TriggerFall;
        // Assigning the whole list also undoes a test's changes to it, which lets a test call
        // SetUp again between cases.
        state().definitions.RecMsgDefs = {RecMsgDef{0x181, QStringLiteral("Drive"), {speed, current}}};
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    RecordSetup& setup() { return state().Setup; }
    const RecMsgValue& value(int i) { return state().definitions.RecMsgDefs[0].Values.at(static_cast<std::size_t>(i)); }

    // Types into a box and leaves it, as a user would.
    static void type(RecParamFrm& form, int box, const QString& text)
    {
        QLineEdit* field = form.SetValueTxb(box);
        field->setText(text);
        // setText does not emit textEdited, and leaving a box commits it only after a reported
        // change, so the change handler has to run first.
        form.SetValueTxb_Change(box);
        form.SetValueTxb_LostFocus(box);
    }
    static void choose(RecParamFrm& form, int list, int entry)
    {
        form.Cbo(list)->setCurrentIndex(entry);
        // The handler gets only the list's number, so the entry must already be current.
        form.Cbo_Click(list);
    }
};

TEST_F(RecParamFrmTest, TypedValuesAreClampedRoundedAndStoredAtOnce)
{
    struct Case {
        int box;
        const char* typed;
        const char* shown;
        std::function<std::int32_t(const RecordSetup&)> stored;
    };
    auto records = [](const RecordSetup& s) { return std::int32_t{s.Records}; };
    auto cycle = [](const RecordSetup& s) { return std::int32_t{s.Cycle}; };
    auto time = [](const RecordSetup& s) { return s.RecordTime; };
    // The limits are 1..99 records, 1..9999 for the cycle and 1..1000000 for the time. Halves
    // round to the even neighbour, 2.5 to 2 but 3.5 to 4, and text that is no number ends at the
    // lower limit.
    const Case cases[] = {
        {1, "150", "99", records}, {1, "no number", "1", records}, {1, "2.5", "2", records},
        {1, "3.5", "4", records},  {2, "0", "1", cycle},           {2, "12345", "9999", cycle},
        {2, "17", "17", cycle},    {3, "0", "1", time},            {3, "2000000", "1000000", time},
        {3, "250.4", "250", time},
    };
    RecParamFrm form(state());
    form.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        type(form, c.box, QString::fromLatin1(c.typed));
        EXPECT_EQ(form.SetValueTxb(c.box)->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(c.stored(setup()), QString::fromLatin1(c.shown).toInt());
    }
    // A box that was not edited keeps its text when it loses the focus.
    form.SetValueTxb(2)->setText(QStringLiteral("5"));
    // SetValueTxb_Change was not called, so the 5 is not stored; 17 is left from the last cycle
    // row above.
    form.SetValueTxb_LostFocus(2);
    EXPECT_EQ(setup().Cycle, 17);
}

TEST_F(RecParamFrmTest, OpeningBringsStoredValuesIntoRange)
{
    setup().Cycle = 0;
    setup().Records = 500;
    setup().RecordTime = -4;
    setup().TriggerSel = 1;
    RecParamFrm form(state());
    form.show();
    EXPECT_EQ(setup().Cycle, 1);
    EXPECT_EQ(setup().Records, 99);
    EXPECT_EQ(setup().RecordTime, 1);
    EXPECT_EQ(form.SetValueTxb(1)->text(), QStringLiteral("99"));
    // The level is read back from the text FormatNumber shows: 1.235E+4.
    EXPECT_EQ(value(1).TriggerLevel, 12350.0);
    EXPECT_EQ(form.SetValueTxb(4)->text(), QStringLiteral("12350.0"));
    EXPECT_EQ(value(0).TriggerLevel, 1234.567) << "a level of 8 characters stays";
}

TEST_F(RecParamFrmTest, TriggerChoiceShowsAndStoresTheVariablesSettings)
{
    RecParamFrm form(state());
    form.show();
    ASSERT_EQ(form.Cbo(0)->count(), 2);
    EXPECT_EQ(form.Cbo(0)->itemText(1), QStringLiteral("Current"));
    EXPECT_EQ(form.Cbo(0)->currentIndex(), 0);
    EXPECT_EQ(form.SetValueTxb(4)->text(), QStringLiteral("1234.567"));
    EXPECT_EQ(form.Cbo(1)->currentText(), QStringLiteral("rise"));
    EXPECT_EQ(form.TrigUnitLbl()->text(), QStringLiteral("[rpm]"));

    // Merely choosing Current replaces its stored 12345.678 by the shortened value, before
    // anything is typed.
    choose(form, 0, 1);
    EXPECT_EQ(setup().TriggerSel, 1);
    EXPECT_EQ(value(1).TriggerLevel, 12350.0);
    EXPECT_EQ(form.SetValueTxb(4)->text(), QStringLiteral("12350.0"));
    EXPECT_EQ(form.Cbo(1)->currentText(), QStringLiteral("fall"));
    EXPECT_EQ(form.TrigUnitLbl()->text(), QStringLiteral("[A]"));

    choose(form, 1, 3);
    EXPECT_EQ(value(1).TriggerEdge, TriggerOff);
    EXPECT_EQ(value(0).TriggerEdge, TriggerRise);
    type(form, 4, QStringLiteral("-7.25"));
    EXPECT_EQ(value(1).TriggerLevel, -7.25);
    EXPECT_EQ(form.SetValueTxb(4)->text(), QStringLiteral("-7.25"));
    // The level is not held at 1 or above like boxes 1 to 3: -7.25 was kept, and text that is no
    // number becomes 0.
    type(form, 4, QStringLiteral("x"));
    EXPECT_EQ(value(1).TriggerLevel, 0.0);
    EXPECT_EQ(form.SetValueTxb(4)->text(), QStringLiteral("0.0"));
}

TEST_F(RecParamFrmTest, WithoutATriggerVariableTheDialogStillWorks)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    // Each row leaves the trigger index or the definition index pointing at nothing. SetUp does
    // not restore Selection, so the row that changes it has to stay last.
    const Case cases[] = {
        {"trigger beyond the values", [this] { setup().TriggerSel = 5; }},
        {"definition without values", [this] { state().definitions.RecMsgDefs[0].Values.clear(); }},
        {"no definition", [this] { state().definitions.Selection = 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // SetUp leaves Setup alone; without this reset the Records of 3 stored in the previous
        // round would satisfy the check below by itself.
        setup() = RecordSetup{};
        c.prepare();
        RecParamFrm form(state());
        form.show();
        EXPECT_EQ(form.Cbo(0)->currentIndex(), -1);
        EXPECT_EQ(form.Cbo(1)->currentIndex(), -1);
        EXPECT_FALSE(form.SetValueTxb(4)->isEnabled());
        EXPECT_EQ(form.TrigUnitLbl()->text(), QStringLiteral("[]"));
        // No variable can take this level, so the handlers only have to return; box 1 must still
        // store.
        type(form, 4, QStringLiteral("5"));
        type(form, 1, QStringLiteral("3"));
        EXPECT_EQ(setup().Records, 3);
        form.CloseCom_Click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
}

TEST_F(RecParamFrmTest, KeysTypedIntoABoxAreCommittedByEnter)
{
    RecParamFrm form(state());
    form.show();
    QLineEdit* box = form.SetValueTxb(2);
    box->setFocus();
    // With the old text selected the first digit replaces it instead of being added to it.
    box->selectAll();
    auto press = [&](int key, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        // sendEvent delivers before it returns, so the event can live on the stack and the checks
        // can follow at once.
        QApplication::sendEvent(box, &event);
    };
    press(Qt::Key_4, QStringLiteral("4"));
    press(Qt::Key_2, QStringLiteral("2"));
    EXPECT_EQ(setup().Cycle, 1) << "stored only when the box is committed";
    press(Qt::Key_Return);
    EXPECT_EQ(setup().Cycle, 42);
    EXPECT_EQ(box->text(), QStringLiteral("42"));
}

TEST_F(RecParamFrmTest, ControlsCarryTheirNames)
{
    RecParamFrm form(state());
    // The form is not shown in this test, so its construction alone has to set the names.
    EXPECT_EQ(form.objectName(), QStringLiteral("RecParamFrm"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Record Parameter"));
    for (int box = 1; box <= 4; ++box)
        EXPECT_EQ(form.SetValueTxb(box)->objectName(), QStringLiteral("SetValueTxb(%1)").arg(box));
    EXPECT_EQ(form.SetValueTxb(1)->toolTip(), QStringLiteral("Number of records"));
    EXPECT_EQ(form.Cbo(1)->count(), 4);
    EXPECT_EQ(form.Cbo(1)->itemData(2).toInt(), 2);
    EXPECT_NE(form.findChild<QWidget*>(QStringLiteral("CloseCom")), nullptr);
}

} // namespace
} // namespace korvane::test
