/*
 * Drives the window for editing record message definitions through its own widgets and checks what
 * it shows and what it leaves in the recorder's state. Apart from the installation test, a test
 * builds the form over state(), after filling defs() if it needs definitions, and hands run() a
 * function that acts as the user while the modal loop is running. Edits go into a working copy,
 * EditDefs; Ok carries them to RecMsgDefs, Abort and Esc do not. So checks inside the function see
 * the widgets and the copy, and checks after run() see what the recording keeps.
 */
#include "recorder_fixture.h"

#include "recorder/definition_file.h"
#include "recorder/windows/rec_msg_def_frm.h"
#include "recorder/windows/recorder_install.h"
#include "shell/core/neighbour_services.h"
#include "shell/forms/subsystem_forms.h"
#include "shell/windows/main_window.h"
#include "shell/windows/status_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

namespace korvane::test {
namespace {

using namespace recorder;

// Bases are constructed in the order listed, so IsolatedTest is complete before env is passed to
// RecorderFixture. Swapping them would break that.
class RecMsgDefFrmTest : public IsolatedTest, public RecorderFixture {
protected:
    RecMsgDefFrmTest() : RecorderFixture(env) {}

    // The expected cell texts, such as "2.0" and "100.0", have a decimal point. The C locale keeps
    // them independent of the machine's regional settings.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    // Undoes what is process-wide: the default locale, the neighbour services and the form factory
    // that installRecorder() registers in one of the tests. Left in place, they would carry over
    // into tests that run later.
    void TearDown() override
    {
        QLocale::setDefault(QLocale::system());
        shell::resetNeighbourServices();
        shell::installFormFactory(shell::FormId::RecMsgDefFrm, {});
    }

    // Returns a reference into state(), the same object the form is built on. Values set before
    // the form opens are therefore its input, and values read afterwards are its output.
    RecMsgDefinitions& defs() { return state().definitions; }

    // Opens the window modally and runs `user` while it is shown; returns
    // the dialog's result.
    int run(RecMsgDefFrm& form, std::function<void(RecMsgDefFrm&)> user)
    {
        // The answer has to be registered before execDialog(), which does not return until the
        // dialog is finished. The form is captured by reference, which holds because it outlives
        // this call.
        ui.answerDialog([&form, user](QDialog&) { user(form); });
        return shell::ui().execDialog(form);
    }

    // Delivers the press synchronously and straight to the target, whether or not it has the
    // focus. A line edit inserts the event's text, not its key code, so a test that types a
    // character must pass text as well.
    static void key(QWidget* target, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
        QApplication::sendEvent(target, &press);
    }
    // Runs the box's focus-out handling without moving the real focus, so it works even when the
    // window is not active.
    static void leave(QWidget* box)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
    }
    // Types a text into a box and leaves it, as a user would.
    static void type(QLineEdit* box, const QString& text)
    {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(box, &in);
        // setText() replaces the whole content and bypasses key handling, so filters on keystrokes
        // do not apply here. The focus-out that follows makes the form take the text over: "200"
        // in the identifier box then reads "00000200".
        box->setText(text);
        leave(box);
    }
    static QStringList listTexts(const QComboBox* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    }
    // item() returns null for a cell that was never given an item; such a cell counts as empty
    // text, so the list has one entry per column.
    static QStringList rowTexts(const QTableWidget* grid, int row)
    {
        QStringList texts;
        for (int c = 0; c < grid->columnCount(); ++c)
            texts << (grid->item(row, c) ? grid->item(row, c)->text() : QString());
        return texts;
    }
    static std::vector<bool> enabled(const RecMsgDefFrm& form)
    {
        std::vector<bool> states;
        for (int i = 0; i < 9; ++i)
            states.push_back(form.Btn(i)->isEnabled());
        return states;
    }

    // One definition with one signed value in bits 0 to 15. TraceNo and TriggerLevel do not appear
    // among the nine grid columns, so they show whether an edit through the grid preserves the
    // fields it cannot display.
    static RecMsgDef drive()
    {
        RecMsgValue speed = variable(QStringLiteral("Speed"), 0, 15, true, 2, QStringLiteral("rpm"));
        speed.TraceNo = 1;
        speed.TriggerLevel = 500;
        return RecMsgDef{0x181, QStringLiteral("Drive status"), {speed}};
    }
};

TEST_F(RecMsgDefFrmTest, TheRecorderInstallsTheWindow)
{
    installRecorder(state());
    const shell::FormFactory& factory = shell::installedFormFactory(shell::FormId::RecMsgDefFrm);
    // An empty factory cannot be called, so the test has to stop here if nothing was registered.
    ASSERT_TRUE(factory);
    const std::unique_ptr<shell::SubsystemForm> form = factory();
    auto* window = dynamic_cast<RecMsgDefFrm*>(form.get());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(shell::isModalForm(shell::FormId::RecMsgDefFrm));
    EXPECT_EQ(window->objectName(), QStringLiteral("RecMsgDefFrm"));
    EXPECT_FALSE(window->Active());
}

TEST_F(RecMsgDefFrmTest, WithoutDefinitionsOnlyNewOkAbortAndTheFileButtonsWork)
{
    RecMsgDefFrm form(state());
    run(form, [&](RecMsgDefFrm& f) {
        EXPECT_TRUE(f.Active());
        EXPECT_FALSE(f.RecMsgDefCbo()->isEnabled());
        EXPECT_EQ(f.RecMsgDefCbo()->count(), 0);
        EXPECT_FALSE(f.RecMsgDefTxt(0)->isEnabled());
        EXPECT_FALSE(f.RecMsgDefTxt(1)->isEnabled());
        EXPECT_TRUE(f.RecMsgDefTxt(0)->text().isEmpty());
        EXPECT_FALSE(f.Grid()->isEnabled());
        EXPECT_EQ(f.Grid()->rowCount(), 0);
        // The position in the vector is the button's index: with no definition to work on, 1, 2
        // and 3 are off and the other six are on.
        EXPECT_EQ(enabled(f), (std::vector<bool>{true, false, false, false, true, true, true, true, true}));
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Record message definition"));
    });
    EXPECT_FALSE(form.Active());
}

TEST_F(RecMsgDefFrmTest, NewDefinitionTakesItsIdentifierAndOkWritesBack)
{
    defs().RecMsgDefs = {drive()};
    RecMsgDefFrm form(state());
    const int result = run(form, [&](RecMsgDefFrm& f) {
        EXPECT_EQ(listTexts(f.RecMsgDefCbo()), QStringList{QStringLiteral("00000181 Drive status")});
        EXPECT_EQ(rowTexts(f.Grid(), 0), (QStringList{"Speed", "0", "15", "signed", "2.0", "0.0", "rpm", "100.0", "off"}));
        f.Btn(RecMsgDefFrm::NewIdBtn)->click();
        // The list is ordered by identifier. A new definition starts with identifier 0, so it
        // comes before 181 and takes index 0, and the selection goes with it.
        EXPECT_EQ(listTexts(f.RecMsgDefCbo()),
                  (QStringList{QStringLiteral("00000000 no name"), QStringLiteral("00000181 Drive status")}));
        EXPECT_EQ(f.RecMsgDefCbo()->currentIndex(), 0);
        EXPECT_EQ(f.RecMsgDefTxt(0)->text(), QStringLiteral("00000000"));
        EXPECT_EQ(f.Grid()->rowCount(), 0);
        // The new definition has no values yet, so there is no row to delete.
        EXPECT_FALSE(f.Btn(RecMsgDefFrm::DeleteValueBtn)->isEnabled());

        type(f.RecMsgDefTxt(0), QStringLiteral("200"));
        type(f.RecMsgDefTxt(1), QStringLiteral("Axis"));
        // Leaving the identifier box sorts the list again: 0x200 is greater than 0x181, so the
        // entry moves from index 0 to 1. The selection must follow it, or the name typed next
        // would land in "Drive status".
        EXPECT_EQ(listTexts(f.RecMsgDefCbo()),
                  (QStringList{QStringLiteral("00000181 Drive status"), QStringLiteral("00000200 Axis")}));
        EXPECT_EQ(f.RecMsgDefCbo()->currentIndex(), 1);
        EXPECT_EQ(f.RecMsgDefTxt(0)->text(), QStringLiteral("00000200"));
        f.Btn(RecMsgDefFrm::OkBtn)->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    ASSERT_EQ(defs().RecMsgDefs.size(), 2u);
    EXPECT_EQ(defs().RecMsgDefs[0], drive());
    EXPECT_EQ(defs().RecMsgDefs[1], (RecMsgDef{0x200, QStringLiteral("Axis"), {}}));
    // Ok stores the selected index along with the definitions.
    EXPECT_EQ(defs().Selection, 1);
}

// As a user does it, with the keyboard and the focus: the boxes select their
// text when they get the focus, so typing replaces it.
TEST_F(RecMsgDefFrmTest, TypingIntoTheBoxesAfterTheyGetTheFocus)
{
    RecMsgDef named = drive();
    const QString thirty = QStringLiteral("Thirty characters of name, ok!");
    // The name must be longer than the 25 characters a user may type, otherwise the checks below
    // could not tell a typing limit from a cut of existing text.
    ASSERT_EQ(thirty.size(), 30);
    named.Name = thirty;
    defs().RecMsgDefs = {named};
    RecMsgDefFrm form(state());
    // A line edit selects its text by itself on Tab but not for a mouse reason, so the selections
    // checked below come from the form. The assertion ends only this lambda; the test goes on
    // after a failure.
    const auto focus = [](QWidget* w) {
        w->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(w->hasFocus());
    };
    run(form, [&](RecMsgDefFrm& f) {
        // A widget gets the real focus only in the active window, so this must come before the
        // first call of focus().
        QApplication::setActiveWindow(&f);
        // A name given to the box keeps every character it has; focus and Ok leave it whole.
        QLineEdit* name = f.RecMsgDefTxt(1);
        // A plain maximum length of 25 on the line edit would cut text set by the program too, so
        // the limit has to act on typing alone.
        EXPECT_EQ(name->text(), thirty);
        focus(name);
        focus(f.Btn(RecMsgDefFrm::OkBtn));
        EXPECT_EQ(name->text(), thirty);

        // "New Msg-ID": the identifier box has the focus, and 181 typed there reads 00000181.
        f.Btn(RecMsgDefFrm::NewIdBtn)->click();
        QApplication::processEvents();
        QLineEdit* identifier = f.RecMsgDefTxt(0);
        ASSERT_TRUE(identifier->hasFocus());
        EXPECT_EQ(identifier->selectedText(), QStringLiteral("00000000"));
        QTest::keyClicks(identifier, QStringLiteral("181"));
        // Padding to eight digits waits until the box is left; during typing the text stays as
        // entered.
        EXPECT_EQ(identifier->text(), QStringLiteral("181"));
        focus(name);
        EXPECT_EQ(identifier->text(), QStringLiteral("00000181"));
        EXPECT_EQ(f.RecMsgDefCbo()->currentText(), QStringLiteral("00000181 no name"));

        // The user types at most 25 characters of a name.
        EXPECT_EQ(name->selectedText(), QStringLiteral("no name"));
        // The first x replaces the selected "no name", the next 24 fill the box and the last five
        // are refused.
        QTest::keyClicks(name, QStringLiteral("x").repeated(30));
        EXPECT_EQ(name->text(), QStringLiteral("x").repeated(25));
        focus(f.Btn(RecMsgDefFrm::OkBtn));
        f.Btn(RecMsgDefFrm::OkBtn)->click();
    });
    ASSERT_EQ(defs().RecMsgDefs.size(), 2u);
    EXPECT_EQ(defs().RecMsgDefs[0].Name, thirty);
    // Both definitions now have identifier 0x181. Duplicates are kept, and the new one, which
    // began in front with identifier 0, ends up behind the existing one.
    EXPECT_EQ(defs().RecMsgDefs[1], (RecMsgDef{0x181, QStringLiteral("x").repeated(25), {}}));
}

// At its opening size the grid shows every column without sideways
// scrolling, and the type and graph choice lists show their entries whole.
TEST_F(RecMsgDefFrmTest, TheGridShowsEveryColumnAndTheChoiceListsWhole)
{
    RecMsgDef def = drive();
    // Large magnitudes, two of them negative, make the three number columns switch to exponent
    // notation, which gives long texts to measure against the column widths.
    def.Values[0].Scale = 1e8;
    def.Values[0].Offset = -1e8;
    def.Values[0].Factor = -1e8;
    defs().RecMsgDefs = {def};
    RecMsgDefFrm form(state());
    run(form, [&](RecMsgDefFrm& f) {
        QTableWidget* grid = f.Grid();
        for (const int column : {ValueGrid::FactorColumn, ValueGrid::OffsetColumn, ValueGrid::ScaleColumn}) {
            const QString text = grid->item(0, column)->text();
            EXPECT_TRUE(text.contains(QStringLiteral("E"))) << text.toStdString();
            EXPECT_LT(grid->fontMetrics().horizontalAdvance(text), grid->columnWidth(column) - 6) << text.toStdString();
        }
        int columns = 0;
        for (int c = 0; c < grid->columnCount(); ++c)
            columns += grid->columnWidth(c);
        // The viewport leaves out the headers and scroll bars, so its width is what the columns
        // really have to share.
        EXPECT_GE(grid->viewport()->width(), columns);
        EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
        for (const int column : {ValueGrid::TypeColumn, ValueGrid::GraphColumn}) {
            SCOPED_TRACE(column);
            grid->setCurrentCell(0, column);
            f.OpenCellEditor();
            QComboBox* list = f.gridcbo();
            ASSERT_TRUE(list->isVisible());
            for (int i = 0; i < list->count(); ++i) {
                // Each entry is made current in turn, so the check covers every choice and not
                // just the one the cell holds.
                list->setCurrentIndex(i);
                EXPECT_LE(list->sizeHint().width(), list->width()) << list->currentText().toStdString();
            }
            // Esc goes to the open list itself, so editing ends before the next column becomes
            // current.
            key(list, Qt::Key_Escape);
        }
    });
}

TEST_F(RecMsgDefFrmTest, AbortAndEscapeLeaveTheRecordingsDefinitions)
{
    defs().RecMsgDefs = {drive()};
    RecMsgDefFrm form(state());
    const int result = run(form, [&](RecMsgDefFrm& f) {
        // Esc in the name box puts back the name it showed and keeps the window open.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(f.RecMsgDefTxt(1), &in);
        // No focus-out follows this text, so the form has not taken "changed" over when Esc
        // arrives.
        f.RecMsgDefTxt(1)->setText(QStringLiteral("changed"));
        key(f.RecMsgDefTxt(1), Qt::Key_Escape);
        EXPECT_EQ(f.RecMsgDefTxt(1)->text(), QStringLiteral("Drive status"));
        EXPECT_TRUE(f.isVisible());
        // The identifier box takes hexadecimal digits only.
        key(f.RecMsgDefTxt(0), Qt::Key_G, Qt::NoModifier, QStringLiteral("g"));
        EXPECT_EQ(f.RecMsgDefTxt(0)->text(), QStringLiteral("00000181"));

        f.Btn(RecMsgDefFrm::DelIdBtn)->click();
        EXPECT_EQ(f.RecMsgDefCbo()->count(), 0);
        // The flag lives in the shared definitions and is set by an edit to the copy, while
        // RecMsgDefs stays as it was. The next opening clears it.
        EXPECT_TRUE(defs().FormChanged);
        // What Esc does depends on the widget that gets it: in the name box it only restores the
        // text, on a button it rejects the dialog.
        key(f.Btn(RecMsgDefFrm::NewIdBtn), Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible()) << "Esc on a button closes the window";
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(defs().RecMsgDefs, RecMsgDefList{drive()});

    // The same form object is opened a second time, so its list, emptied by the deletion, has to
    // be rebuilt from RecMsgDefs.
    run(form, [&](RecMsgDefFrm& f) {
        EXPECT_EQ(f.RecMsgDefCbo()->count(), 1) << "the next opening takes the copy afresh";
        EXPECT_FALSE(defs().FormChanged);
        f.Btn(RecMsgDefFrm::AbortBtn)->click();
    });
    EXPECT_EQ(defs().RecMsgDefs, RecMsgDefList{drive()});
}

TEST_F(RecMsgDefFrmTest, GridCellsAreTypedChosenAddedDeletedAndPasted)
{
    defs().RecMsgDefs = {drive()};
    RecMsgDefFrm form(state());
    run(form, [&](RecMsgDefFrm& f) {
        QTableWidget* grid = f.Grid();
        grid->setCurrentCell(0, ValueGrid::FromColumn);
        // Typing on a cell opens the text editor with that character as its content, in place of
        // the old value.
        key(grid, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
        ASSERT_TRUE(f.gridtxt()->isVisible());
        EXPECT_EQ(f.gridtxt()->text(), QStringLiteral("7"));
        key(f.gridtxt(), Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        EXPECT_EQ(f.gridtxt()->text(), QStringLiteral("7")) << "bit columns take digits only";
        // Set directly, past the digit filter, to reach the range check: 70 is brought down to 63
        // when Enter takes the text over.
        f.gridtxt()->setText(QStringLiteral("70"));
        key(f.gridtxt(), Qt::Key_Return);
        EXPECT_FALSE(f.gridtxt()->isVisible());
        EXPECT_EQ(grid->item(0, ValueGrid::FromColumn)->text(), QStringLiteral("63"));
        EXPECT_EQ(grid->currentColumn(), ValueGrid::ToColumn) << "Enter moves one column on";
        // The copy changes as soon as a cell is finished, without waiting for Ok. A first bit of
        // 63 is accepted although the last bit is still 15; the two are not forced into order.
        EXPECT_EQ(defs().EditDefs[0].Values[0].FirstBit, 63);

        // Esc drops what was typed.
        key(grid, Qt::Key_Return);
        f.gridtxt()->setText(QStringLiteral("9"));
        key(f.gridtxt(), Qt::Key_Escape);
        EXPECT_EQ(defs().EditDefs[0].Values[0].LastBit, 15);

        grid->setCurrentCell(0, ValueGrid::GraphColumn);
        key(grid, Qt::Key_Return);
        ASSERT_TRUE(f.gridcbo()->isVisible());
        f.gridcbo()->setCurrentIndex(2);
        // Setting the index from code does not emit activated(), which a combo box sends only for
        // a user's choice, so the test emits it.
        emit f.gridcbo()->activated(2);
        EXPECT_EQ(grid->item(0, ValueGrid::GraphColumn)->text(), QStringLiteral("\u00b1100%"));

        f.Btn(RecMsgDefFrm::NewValueBtn)->click();
        ASSERT_EQ(grid->rowCount(), 2);
        EXPECT_EQ(grid->currentRow(), 1);
        EXPECT_EQ(rowTexts(grid, 1), (QStringList{"", "0", "0", "unsigned", "1.0", "0.0", "", "100.0", "100%"}));

        // The tab separates cells, the blank inside "1 6" is dropped to give 16, and the final
        // line end adds no row. Only two cells are supplied, so the last bit stays 15.
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted\t1 6\r\n"));
        grid->setCurrentCell(0, ValueGrid::NameColumn);
        key(grid, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(rowTexts(grid, 0).mid(0, 3), (QStringList{"pasted", "16", "15"}));
        EXPECT_EQ(defs().EditDefs[0].Values[0].TraceNo, 1) << "a paste keeps the trace number";
        EXPECT_EQ(defs().EditDefs[0].Values[0].TriggerLevel, 500.0);

        // Delete acts on the current row; with row 1 current, the pasted value in row 0 survives.
        grid->setCurrentCell(1, ValueGrid::NameColumn);
        f.Btn(RecMsgDefFrm::DeleteValueBtn)->click();
        EXPECT_EQ(grid->rowCount(), 1);
        EXPECT_EQ(defs().EditDefs[0].Values.size(), 1u);
        f.Btn(RecMsgDefFrm::OkBtn)->click();
    });
    ASSERT_EQ(defs().RecMsgDefs.size(), 1u);
    const RecMsgValue& v = defs().RecMsgDefs[0].Values.at(0);
    EXPECT_EQ(v.Name, QStringLiteral("pasted"));
    EXPECT_EQ(v.FirstBit, 16);
    // The index chosen in the list is stored as the mode. The paste covered only the first two
    // columns and left it alone.
    EXPECT_EQ(v.GraphMode, 2);
}

TEST_F(RecMsgDefFrmTest, FileButtonsWorkOnTheCopyAndRememberThePath)
{
    RecMsgDefinitions other;
    // The higher identifier is put in first, so the order shown after loading, 100 before 181,
    // does not simply repeat the order given here.
    other.RecMsgDefs = {drive(), RecMsgDef{0x100, QStringLiteral("first"), {}}};
    const QString file = path(QStringLiteral("defs.mdf"));
    ASSERT_EQ(SaveDefinitionFile(other, file, false, false, true), 0);

    RecMsgDefFrm form(state());
    run(form, [&](RecMsgDefFrm& f) {
        // An empty optional stands for a cancelled file dialog.
        ui.answerFile(std::nullopt);
        f.Btn(RecMsgDefFrm::LoadBtn)->click();
        EXPECT_EQ(f.RecMsgDefCbo()->count(), 0) << "a cancelled dialog changes nothing";

        ui.answerFile(file);
        f.Btn(RecMsgDefFrm::LoadBtn)->click();
        EXPECT_EQ(listTexts(f.RecMsgDefCbo()),
                  (QStringList{QStringLiteral("00000100 first"), QStringLiteral("00000181 Drive status")}));
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Record message definition - defs.mdf"));

        ui.answerFile(path(QStringLiteral("copy.mdf")));
        f.Btn(RecMsgDefFrm::SaveBtn)->click();
        // Abort drops the loaded copy, but the file is already written and its path remains in the
        // state.
        f.Btn(RecMsgDefFrm::AbortBtn)->click();
    });
    const std::vector<shell::Interaction> dialogs = ui.interactions(shell::Interaction::Kind::File);
    // Cancelled load, load and save, in that order, so index 1 is the completed load and index 2
    // the save.
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[1].file.title, QStringLiteral("Load Record Msg Definition File"));
    EXPECT_EQ(dialogs[1].file.filter, QStringLiteral("Record Msg Definition File (*.mdf)|*.mdf"));
    EXPECT_TRUE(dialogs[1].file.fileMustExist);
    EXPECT_EQ(dialogs[2].file.title, QStringLiteral("Save Record Msg Definition File"));
    // The save dialog starts from the file loaded last, offering its name and its folder.
    EXPECT_EQ(dialogs[2].file.fileName, QStringLiteral("defs.mdf"));
    EXPECT_EQ(dialogs[2].file.initialDir, folder());
    EXPECT_TRUE(defs().RecMsgDefs.empty()) << "Abort after a load leaves the recording's definitions";
    EXPECT_EQ(state().RecMsgDefPath, path(QStringLiteral("copy.mdf")));
    RecMsgDefinitions saved;
    ASSERT_EQ(LoadDefinitionFile(saved, path(QStringLiteral("copy.mdf")), false, true), DefinitionsRead);
    EXPECT_EQ(saved.RecMsgDefs, other.RecMsgDefs);
}

TEST_F(RecMsgDefFrmTest, ControlsUnderTheMouseShowTheirStatusText)
{
    shell::MainFrm& main = shell::MainFrm::instance();
    defs().RecMsgDefs = {drive()};
    RecMsgDefFrm form(state());
    run(form, [&](RecMsgDefFrm& f) {
        auto statusOver = [&](QWidget* w) {
            QEvent enter(QEvent::Enter);
            // The event is sent directly, so the result does not depend on where the real pointer
            // is.
            QApplication::sendEvent(w, &enter);
            return main.panel(QStringLiteral("Status"))->text();
        };
        EXPECT_EQ(statusOver(f.Grid()), QStringLiteral("Defined values of the selected Message-ID"));
        EXPECT_EQ(statusOver(f.Btn(RecMsgDefFrm::AbortBtn)), QStringLiteral("Do not accept changes and close window"));
        EXPECT_EQ(statusOver(f.RecMsgDefTxt(0)), QStringLiteral("Message-ID"));
        // The previous check left "Message-ID" in the panel, so an empty text here shows that the
        // background clears it. This check has to follow one that sets a text.
        EXPECT_EQ(statusOver(&f), QString()) << "the window's background";
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        // Getting the focus shows a control's text as well, with no mouse event involved.
        QApplication::sendEvent(f.RecMsgDefCbo(), &in);
        EXPECT_EQ(main.panel(QStringLiteral("Status"))->text(), QStringLiteral("Select ID to prepare"));
    });
}

} // namespace
} // namespace korvane::test
