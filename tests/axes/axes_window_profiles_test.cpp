// The motion-profile page of the axis window, the profile transfer window and
// the profile save window, driven as the user drives them, over the simulated
// module that stores the profiles.

#include "axes_window_fixture.h"
#include "profile_records.h"

#include "axes/profile_files_install.h"
#include "axes/profile_lines.h"
#include "axes/profile_point_file.h"
#include "axes/profile_points.h"
#include "axes/profile_units.h"
#include "axes/windows/profile_page.h"
#include "axes/windows/profile_save_window.h"
#include "axes/windows/up_down_profile_window.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/workspace_file.h"
#include "sim/module/sdo_server.h"
#include "support/qt_warnings.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>

namespace korvane::test {
namespace {

using axes::ProfilePage;
using axes::ProfilePoint;
using axes::ProfilePoints;

// Tests in this class write points straight into the workspace model, open the page on them, act
// through its controls, and then compare the model, the grid and the module's stored records. The
// model, the shared flags and the scripted dialogs are common state, so a test sets the parts it
// relies on first. Answers to dialogs are queued before the click that opens them, because the
// dialog runs inside that click. Point 0 of a profile is its header, and the points that the grid
// lists start at index 1.
class ProfilePageTest : public AxesWindowTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first: it installs the axis windows and the type databases that
        // connectModule and openProfile work with.
        AxesWindowTest::SetUp();
        temp = QString::fromStdString((env.root() / "tmp").string());
        ASSERT_TRUE(QDir().mkpath(temp));
        // Temporary files go into a folder of the test's own, so the transfer tests can demand
        // that it is empty afterwards.
        env.setVariable("TMPDIR", temp.toStdString());
        connectModule();
        // The tests index axis 0 of the workspace, so a module without axes ends the test here
        // instead of in a bad access later.
        ASSERT_GE(shell::model().WorkspaceModul.AxesNum, 1);
    }

    // Returns a reference into the live model: assigning to it changes the workspace at once, but
    // a page already open shows the change only after a refill.
    static ProfilePoints& workspaceProfile(int axis, int profile)
    {
        return shell::model().WorkspaceAxes[axis].Profile[profile].Points;
    }
    // The axis window on its profile page, showing profile `profile` of axis 0.
    ProfilePage& openProfile(int profile)
    {
        axes::NerxAxesFrm& w = openAxis(0);
        w.SSTab1()->setCurrentIndex(axes::NerxAxesFrm::ProfilePage);
        ProfilePage& page = *w.profilePage();
        page.ProfilesCbo()->setCurrentIndex(profile);
        // Called explicitly because setCurrentIndex emits nothing when the index stays the same. A
        // loop that rewrites profile 0 and opens it again still gets a freshly filled grid this
        // way.
        page.ProfilesCbo_Click();
        return page;
    }
    // Rows are given as the grid's user counts them, from 1, so row 2 is table row 1. The cursor
    // is put on the first row of the block.
    static void selectRows(ProfilePage& page, int firstRow, int lastRow, int column = 0)
    {
        QTableWidget* grid = page.ProfilesGrid();
        grid->clearSelection();
        // NoUpdate moves the cursor without touching the selection, which the next call then sets
        // as a block.
        grid->setCurrentCell(firstRow - 1, column, QItemSelectionModel::NoUpdate);
        grid->setRangeSelected(QTableWidgetSelectionRange(firstRow - 1, column, lastRow - 1, column), true);
    }
    // sendEvent delivers the key synchronously, so the command's effect on the model can be
    // checked as soon as this returns.
    static void key(ProfilePage& page, int keyCode, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QKeyEvent press(QEvent::KeyPress, keyCode, modifiers);
        QApplication::sendEvent(page.ProfilesGrid(), &press);
    }
    // Collects the raw stored torques of the points without the header. With three points
    // lastIndex is 4, so indices 1 to 3 are read; an empty profile has lastIndex 0 and gives an
    // empty list.
    static std::vector<std::int16_t> torques(const ProfilePoints& points)
    {
        std::vector<std::int16_t> t;
        for (int i = 1; i < axes::lastIndex(points); ++i)
            t.push_back(points[i].Torque);
        return t;
    }
    // Reads the records from the simulated module's dictionary directly, so the check does not
    // depend on the upload code that other tests exercise.
    QByteArray deviceRecords(int axis, int profile) { return deviceRecordsIn(chain->module().dictionary(), axis, profile); }
    // Puts a profile into the module without a download. ProfilesInDevice is not touched here, so
    // a test that needs the flag sets it itself.
    void deviceHolds(int axis, int profile, const ProfilePoints& points)
    {
        putIntoDevice(chain->module().dictionary(), axis, profile, points);
    }

    QString temp;
};

// Besides the edited field, this watches the neighbours: a store that read the whole row back from
// its text would turn a torque of 2000, shown as 0.916, into 2001.
TEST_F(ProfilePageTest, EditingACellStoresItAndChecksTheProfile)
{
    struct Case {
        int row;
        int column;
        const char* typed;
        int point;                 // the point whose field changes
        std::int32_t stored;       // that field afterwards
        bool valid;
        const char* shown;         // the cell afterwards
    };
    // A turn of 360 degrees is 65536 units, so 45 becomes 8192, and 200 becomes 36408.9, stored as
    // 36409 and shown as 200.001. Torque is a share of the header's scale in 32768ths: 1.5 / 15 *
    // 32768 = 3276.8, stored as 3277. Text that is no number stores 0, and a value that fails the
    // check is stored all the same.
    const Case cases[] = {
        {2, 1, "45", 2, 8192, true, "45.000"},
        {2, 1, "200", 2, 36409, false, "200.001"},   // beyond the third point; shown as stored
        {3, 5, "5", 3, 5, false, "5"},               // time falls
        {1, 4, "1.5", 1, 3277, true, "1.500"},       // 1.5 Nm under 15 Nm
        {2, 2, "abc", 2, 0, true, "0"},
        {3, 3, "-32768", 3, -32768, true, "-32768"},
    };
    const int fields[] = {0, 1, 2, 3, 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed));
        // Every case starts from the same three points, since the edit of the case before is still
        // in the workspace.
        workspaceProfile(0, 0) = threePoints();
        ProfilePage& page = openProfile(0);
        ASSERT_TRUE(page.editor().ProfileValid);
        ASSERT_TRUE(page.ProfileBtn(ProfilePage::SaveProfile)->isEnabled());
        // Cleared after the page is open, so that a set flag below can come only from the edit.
        shell::shared().WorkspaceChanged = false;

        // Setting the item's text raises the grid's change signal, which takes the value to the
        // model without an open editor.
        page.ProfilesGrid()->item(c.row - 1, c.column)->setText(QString::fromLatin1(c.typed));

        const ProfilePoints& points = workspaceProfile(0, 0);
        ASSERT_EQ(axes::lastIndex(points), 4);
        // Column 0 holds the row number, so column n shows field n - 1: position, velocity,
        // acceleration, torque, time.
        EXPECT_EQ(axes::pointField(points[c.point], c.column - 1), c.stored);
        EXPECT_EQ(page.editor().ProfileValid, c.valid);
        EXPECT_EQ(page.ProfileBtn(ProfilePage::SaveProfile)->isEnabled(), c.valid);
        EXPECT_EQ(page.ProfilesGrid()->item(c.row - 1, c.column)->text(), QString::fromLatin1(c.shown));
        EXPECT_TRUE(shell::shared().WorkspaceChanged);
        // Every other field of every point as it was stored.
        const ProfilePoints original = threePoints();
        for (int i = 1; i <= 3; ++i) {
            for (int f : fields) {
                if (i != c.point || f != c.column - 1) {
                    EXPECT_EQ(axes::pointField(points[i], f), axes::pointField(original[i], f)) << i << "/" << f;
                }
            }
        }
        // Marked cells count the title as row 0, so a row other than 0 means that a point's cell
        // is marked.
        if (!c.valid) {
            EXPECT_NE(page.editor().MarkedCell.row, 0) << "the failed check marks a cell";
        }
    }
}

// The header is point 0 with its fields put to other uses: Position holds the end position,
// Velocity holds Ks, and Torque holds the torque scale in tenths of a newton metre.
TEST_F(ProfilePageTest, HeaderFieldsStoreTheirWordsAndShowThemAgain)
{
    struct Case {
        const char* name;
        // A pointer to the accessor, because the page that owns the field is opened only inside
        // the loop.
        QLineEdit* (ProfilePage::*field)() const;
        const char* typed;
        ProfilePoint header;   // afterwards
        const char* shown;     // after leaving
        const char* torqueCell;   // row 1's torque afterwards
    };
    // 270 degrees is 49152 units. Ks loses its sign and is rounded, -12.6 to 13, and is held at
    // 32767 at most. The torque scale keeps its sign, so -3276.8 Nm reaches the lowest 16-bit
    // value, -32768.
    const Case cases[] = {
        {"end position", &ProfilePage::EndPosTxt, "270", {49152, 100, 0, 150, 0}, "270.000", "0.916"},
        {"Ks", &ProfilePage::KsTxt, "-12.6", {65536, 13, 0, 150, 0}, "13.000", "0.916"},
        {"Ks beyond 16 bits", &ProfilePage::KsTxt, "99999", {65536, 32767, 0, 150, 0}, "32767.000", "0.916"},
        {"torque scale", &ProfilePage::NmTxt, "30", {65536, 100, 0, 300, 0}, "30.000", "1.831"},
        // Stored as typed: "500" fits, the last key's 5000 Nm does not and is dropped.
        {"torque scale beyond 16 bits", &ProfilePage::NmTxt, "5000", {65536, 100, 0, 5000, 0}, "500.000", "30.518"},
        {"lowest torque scale", &ProfilePage::NmTxt, "-3276.8", {65536, 100, 0, -32768, 0}, "-3276.800",
         "-200.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        workspaceProfile(0, 0) = threePoints();
        ProfilePage& page = openProfile(0);
        shell::shared().WorkspaceChanged = false;
        QLineEdit* field = (page.*c.field)();
        // The text goes in key by key and the field stores as it grows: typing 5000 passes through
        // 50, 500 and 5000 tenths, and the last key would need 50000.
        typeInto(field, QString::fromLatin1(c.typed));
        leave(field);
        const ProfilePoint& header = workspaceProfile(0, 0)[0];
        EXPECT_EQ(header.Position, c.header.Position);
        EXPECT_EQ(header.Velocity, c.header.Velocity);
        EXPECT_EQ(header.Torque, c.header.Torque);
        EXPECT_EQ(field->text(), QString::fromLatin1(c.shown));
        // The point's stored torque stays 2000 while its display follows the new scale: 2000 * 30
        // / 32768 = 1.831.
        EXPECT_EQ(page.ProfilesGrid()->item(0, 4)->text(), QString::fromLatin1(c.torqueCell));
        EXPECT_TRUE(shell::shared().WorkspaceChanged);
    }
}

// The lowest 16-bit value has no positive counterpart in 16 bits, so the display of Ks, which
// drops the sign, is the delicate one here.
TEST_F(ProfilePageTest, AHeaderAtItsLimitsShowsWithoutOverflow)
{
    ProfilePoints points = threePoints();
    points[0] = {INT32_MIN, INT16_MIN, INT16_MIN, INT16_MIN, INT16_MIN};
    workspaceProfile(0, 0) = points;
    ProfilePage& page = openProfile(0);
    // The magnitude of -32768 would be 32768, which is held at 32767.
    EXPECT_EQ(page.KsTxt()->text(), "32767.000");
    EXPECT_EQ(page.NmTxt()->text(), "-3276.800");
    // -2147483648 units * 360 / 65536 gives exactly -11796480 degrees.
    EXPECT_EQ(page.EndPosTxt()->text(), "-11796480.000");
    EXPECT_EQ(page.ProfilesGrid()->rowCount(), 3);
}

// The list entry is built from the profile's number, its name and whether it has points. Naming an
// empty profile therefore changes the entry but leaves it "not in mem".
TEST_F(ProfilePageTest, TheNameFieldNamesTheProfileInTheList)
{
    ProfilePage& page = openProfile(3);
    typeInto(page.ProfTxt(), "lift");
    leave(page.ProfTxt());
    EXPECT_EQ(shell::model().WorkspaceAxes[0].Profile[3].Name, "lift");
    EXPECT_EQ(page.ProfilesCbo()->itemText(3), "Profile 3 lift (not in mem)");
    EXPECT_TRUE(shell::shared().WorkspaceChanged);
}

// An actualize takes the device's name of the profile; the field shows it,
// so that the next save writes what the user sees.
TEST_F(ProfilePageTest, AnActualizeRefreshesTheNameField)
{
    ProfilePage& page = openProfile(0);
    typeInto(page.ProfTxt(), "Test move 1");
    leave(page.ProfTxt());
    ASSERT_EQ(shell::model().WorkspaceAxes[0].Profile[0].Name, "Test move 1");
    // The module's copy has no name, so a correct actualize has to clear the one just typed.
    ASSERT_TRUE(shell::model().DeviceAxes[0].Profile[0].Name.isEmpty());
    comm::ActualizeWorkspace();
    EXPECT_TRUE(shell::model().WorkspaceAxes[0].Profile[0].Name.isEmpty());
    // The two blanks stand on either side of the empty name.
    EXPECT_EQ(page.ProfilesCbo()->itemText(0), "Profile 0  (not in mem)");
    EXPECT_EQ(page.ProfTxt()->text(), "") << "the field shows the workspace's name";
}

// Enter goes one column to the right; from the last column it goes to the row number of the next
// row, and in the last cell of the grid it stays where it is.
TEST_F(ProfilePageTest, TheCellEditorStoresOnEnterAndMovesOn)
{
    struct Case {
        int row, column;              // grid rows count the title
        int nextRow, nextColumn;
    };
    // Row and column of the edited cell, then of the cursor after Enter. The three cases are a
    // step within a row, a step from row 1 to row 2, and the end of the grid.
    const Case cases[] = {{1, 2, 1, 3}, {1, 5, 2, 0}, {3, 5, 3, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "/" << c.column);
        workspaceProfile(0, 0) = threePoints();
        ProfilePage& page = openProfile(0);
        QTableWidget* grid = page.ProfilesGrid();
        // The editor of an earlier edit is gone first, so that the open one is found.
        const auto openEditor = [grid, &c] {
            // Closed editors are deleted later, through a posted event. Without handling it here,
            // findChild could return the editor of the previous edit.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            grid->editItem(grid->item(c.row - 1, c.column));
            return grid->viewport()->findChild<QLineEdit*>();
        };
        grid->setCurrentCell(c.row - 1, c.column);
        QLineEdit* editor = openEditor();
        ASSERT_NE(editor, nullptr);
        // Escape belongs to the editor, not to the window.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(editor, &escape);
        // Had the window taken the Escape, it would no longer be active.
        EXPECT_TRUE(axisWindow().Active());
        editor = openEditor();
        ASSERT_NE(editor, nullptr);
        editor->setText("7");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
        // The editor hands its text over once the key's own handling is done.
        QCoreApplication::processEvents();
        // Velocity and time are plain integers without scaling, so the typed 7 is stored as 7.
        EXPECT_EQ(axes::pointField(workspaceProfile(0, 0)[c.row], c.column - 1), 7);
        EXPECT_EQ(grid->currentRow(), c.nextRow - 1);
        EXPECT_EQ(grid->currentColumn(), c.nextColumn);
    }
}

// A profile typed with the keyboard alone: Enter opens the cell editor,
// Enter in it stores and moves on; a number's character opens it with that
// character; other keys open nothing; scrolling ends an open edit.
TEST_F(ProfilePageTest, AProfileIsTypedWithTheKeyboardAlone)
{
    ProfilePoints many;
    // Room for the header and forty points, enough rows for the grid to have something to scroll.
    many.renew(41);
    // The end position of 50 turns lies far beyond the last point at 182 * 40 = 7280 units, so it
    // does not fail the check.
    many[0] = {65536 * 50, 100, 0, 150, 0};
    for (int i = 1; i <= 40; ++i)
        many[i] = {182 * i, 0, 0, 0, static_cast<std::int16_t>(10 * i)};
    workspaceProfile(0, 0) = many;
    ProfilePage& page = openProfile(0);
    QTableWidget* grid = page.ProfilesGrid();
    // The widget of the current cell exists only while that cell is being edited, so a null result
    // means that no editor is open.
    const auto openEditor = [grid] { return qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex())); };
    // Posted events are handled after each key because the editor hands its text over only after
    // the key itself has been dealt with.
    const auto press = [](QWidget* to, int keyCode, const QString& text = {}) {
        QKeyEvent key(QEvent::KeyPress, keyCode, Qt::NoModifier, text);
        QApplication::sendEvent(to, &key);
        QCoreApplication::processEvents();
    };
    // The editor is looked up anew for every character, so no pointer to a closed one is kept. One
    // must be open when this is called.
    const auto type = [&](const QString& text) {
        for (const QChar c : text)
            press(openEditor(), c.unicode(), QString(c));
    };
    grid->setFocus();
    grid->setCurrentCell(0, 1);

    press(grid, Qt::Key_Return);
    ASSERT_NE(openEditor(), nullptr) << "Enter opens the editor";
    // 182 units are 0.9998 degrees, shown with three decimals as 1.000.
    EXPECT_EQ(openEditor()->text(), "1.000");
    // With the old text selected, the first typed character replaces it instead of adding to it.
    openEditor()->selectAll();
    type("0.5");
    press(openEditor(), Qt::Key_Return);
    EXPECT_EQ(openEditor(), nullptr);
    // 0.5 * 65536 / 360 = 91.02, stored as 91.
    EXPECT_EQ(workspaceProfile(0, 0)[1].Position, 91);
    EXPECT_EQ(grid->currentColumn(), 2) << "Enter moved on";

    // The order matters: the cursor stands on the velocity after the first Enter, and each further
    // Enter moves it to the column of the next case. The torque .5 becomes 0.5 * 32768 / 15 =
    // 1092.3, stored as 1092.
    const struct {
        const char* what;
        QString typed;
        int field;   // of point 1
        std::int32_t stored;
    } cases[] = {{"a digit", "75", 1, 75}, {"a minus", "-3", 2, -3}, {"a point", ".5", 3, 1092}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // For digits, the minus and the point, Qt's key code equals the character code, so the
        // character can serve as both.
        press(grid, c.typed.at(0).unicode(), c.typed.left(1));
        ASSERT_NE(openEditor(), nullptr);
        EXPECT_EQ(openEditor()->text(), c.typed.left(1)) << "the editor starts with the character";
        type(c.typed.mid(1));
        press(openEditor(), Qt::Key_Return);
        EXPECT_EQ(axes::pointField(workspaceProfile(0, 0)[1], c.field), c.stored);
    }
    // Three values went into columns 2 to 4, so the cursor now waits on point 1's time.
    EXPECT_EQ(grid->currentColumn(), 5);

    // Enter moves on also when the check marks a cell: the mark shows where.
    press(grid, Qt::Key_2, "2");
    // Together with the 2 that opened the editor this makes 25, more than the 20 of point 2.
    type("5");
    press(openEditor(), Qt::Key_Return);
    EXPECT_EQ(page.editor().MarkedCell, (axes::GridCell{2, 5})) << "point 1's time above point 2's";
    // The mark is on the time of row 2, but the cursor is on that row's number: the ordinary step
    // after Enter wins over the jump to the mark.
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), 0);

    press(grid, Qt::Key_X, "x");
    EXPECT_EQ(openEditor(), nullptr) << "a letter opens nothing";
    // Back to column 0, which holds the row number and is not a field of the point.
    grid->setCurrentCell(1, 0);
    press(grid, Qt::Key_Return);
    EXPECT_EQ(openEditor(), nullptr) << "nor Enter on the row number";

    // The time of point 2, where the unfinished edit is left open for the scrolling to end.
    grid->setCurrentCell(1, 5);
    press(grid, Qt::Key_1, "1");
    type("5");
    ASSERT_NE(openEditor(), nullptr);
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(openEditor(), nullptr) << "scrolling ended the edit";
    EXPECT_EQ(workspaceProfile(0, 0)[2].Time, 15) << "and stored it";
}

// A new profile typed row by row: its rows all start at time 0, so it runs
// backward and is listed from the last point; the check then reverses the
// points and turns the direction while the values go in. The cursor follows
// the point being typed, so every value lands on the point it was typed for.
TEST_F(ProfilePageTest, ANewProfileTypedRowByRowKeepsEachValueOnItsPoint)
{
    // Profile 2 has no points yet, so the grid starts without rows.
    ProfilePage& page = openProfile(2);
    ASSERT_EQ(page.ProfilesGrid()->rowCount(), 0);
    // Each click adds a point whose fields are zero, which is how all three times come to be
    // equal.
    for (int i = 0; i < 3; ++i)
        page.GridBtn(ProfilePage::AddRow)->click();
    QTableWidget* grid = page.ProfilesGrid();
    ASSERT_EQ(grid->rowCount(), 3);
    ASSERT_TRUE(page.editor().ProfBackward) << "equal times run backward";

    const auto press = [](QWidget* to, int keyCode, const QString& text = {}) {
        QKeyEvent key(QEvent::KeyPress, keyCode, Qt::NoModifier, text);
        QApplication::sendEvent(to, &key);
        QCoreApplication::processEvents();
    };
    const auto openEditor = [grid] { return qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex())); };
    // Position, velocity, acceleration, torque, time of the three points, typed in this order.
    const QStringList rows[] = {{"0", "10", "1", "0", "0"}, {"90", "20", "2", "0", "100"}, {"180", "30", "3", "0", "200"}};
    // Compared as numbers, since the grid shows a typed 90 as 90.000.
    const auto cellValue = [grid](int row, int column) { return grid->item(row, column)->text().toDouble(); };

    // Enter in an open editor stores the value without asking the grid to edit the cell again.
    const QtWarnings warnings;
    grid->setFocus();
    grid->setCurrentCell(0, 1);
    for (const QStringList& typed : rows) {
        SCOPED_TRACE(typed.join(' ').toStdString());
        for (int column = 1; column <= 5; ++column) {
            SCOPED_TRACE(column);
            const QString& value = typed[column - 1];
            ASSERT_EQ(grid->currentColumn(), column);
            // Read again for each column, because a stored value can reverse the list and move the
            // point being typed to another row.
            const int typedRow = grid->currentRow();
            if (column > 1) {
                // The row under the cursor still shows the values typed before for this point.
                for (int before = 1; before < column; ++before)
                    EXPECT_DOUBLE_EQ(cellValue(typedRow, before), typed[before - 1].toDouble()) << "column " << before;
            }
            // The first character goes to the grid, which opens the editor with it, and the others
            // go to that editor. They are told apart by value, which fits as long as no typed
            // number repeats its first character, as with 0, 90 or 180.
            for (const QChar c : value)
                press(c == value.front() ? static_cast<QWidget*>(grid) : openEditor(), c.unicode(), QString(c));
            press(openEditor(), Qt::Key_Return);
            ASSERT_EQ(openEditor(), nullptr);
        }
        // Enter in the last column went on to the next row's number; the user steps right.
        press(grid, Qt::Key_Right);
    }
    // With the times at 0, 100 and 200 the profile runs forward again, so the rows below are
    // expected in the order they were typed.
    EXPECT_FALSE(page.editor().ProfBackward) << "the times rise";
    for (int row = 0; row < 3; ++row)
        for (int column = 1; column <= 5; ++column)
            EXPECT_DOUBLE_EQ(cellValue(row, column), rows[row][column - 1].toDouble()) << row << "/" << column;
    // This is the text Qt prints when a view is asked to edit a cell that it cannot open.
    EXPECT_FALSE(warnings.texts().contains(QStringLiteral("edit: editing failed")))
        << warnings.texts().join(" | ").toStdString();
}

// Only the header field being typed in shows its text selected: leaving one
// refills all three, and none keeps a selection it would show without the focus.
TEST_F(ProfilePageTest, HeaderFieldsShowASelectionOnlyWithTheFocus)
{
    workspaceProfile(0, 0) = threePoints();
    ProfilePage& page = openProfile(0);
    // All three are kept at hand, because leaving one field rewrites the text of the others too.
    QLineEdit* const fields[] = {page.EndPosTxt(), page.KsTxt(), page.NmTxt()};
    for (QLineEdit* entered : fields) {
        SCOPED_TRACE(entered->objectName().toStdString());
        entered->setFocus();
        // The selection on entry follows once the events of the focus change are done.
        for (int round = 0; round < 10 && !(entered->hasFocus() && entered->hasSelectedText()); ++round)
            QCoreApplication::processEvents();
        ASSERT_TRUE(entered->hasFocus());
        EXPECT_EQ(entered->selectedText(), entered->text()) << "entering selects";
        // Moving the focus to the grid leaves the field, which stores it and refills the header.
        page.ProfilesGrid()->setFocus();
        QCoreApplication::processEvents();
        for (QLineEdit* field : fields)
            EXPECT_FALSE(field->hasSelectedText()) << field->objectName().toStdString();
    }
}

// The check leads the cursor to the cell it marks, and the mark shows on
// the selected cell; when the next check passes, the cursor goes to the cell
// it cleared.
TEST_F(ProfilePageTest, TheCheckLeadsTheCursorToItsMark)
{
    workspaceProfile(0, 0) = threePoints();
    ProfilePage& page = openProfile(0);
    QTableWidget* grid = page.ProfilesGrid();
    // Point 2's time above point 3's: the check marks point 3's time.
    selectRows(page, 2, 2, 5);
    // 30 replaces the 10 of point 2 and exceeds the 20 of point 3, so the fault shows at the later
    // of the two.
    QGuiApplication::clipboard()->setText("30\r\n");
    key(page, Qt::Key_V);
    ASSERT_EQ(page.editor().MarkedCell, (axes::GridCell{3, 5}));
    // The mark counts the title row and the table does not, so marked row 3 is table row 2.
    EXPECT_EQ(grid->currentRow(), 2);
    EXPECT_EQ(grid->currentColumn(), 5);
    ASSERT_TRUE(grid->item(2, 5)->isSelected());
    const QRect cell = grid->visualItemRect(grid->item(2, 5));
    const QImage shown = grid->viewport()->grab().toImage();
    // The pixel is taken two in from the cell's corner, to hit the background and not the text. It
    // is read from the drawn image because the item's own colour would not reveal a selection
    // painted over it.
    EXPECT_EQ(QColor(shown.pixel(cell.left() + 2, cell.top() + 2)), QColor(0xFF, 0, 0)) << "red, though selected";

    // Written to the model without telling the grid; the check still passes, which shows that it
    // judges the stored points and not the shown text.
    workspaceProfile(0, 0)[2].Time = 15;
    // The cursor is moved away first, so that finding it on the cleared cell proves the check put
    // it there.
    grid->setCurrentCell(0, 0);
    page.GridBtn(ProfilePage::CheckRows)->click();
    EXPECT_TRUE(page.editor().ProfileValid);
    EXPECT_EQ(grid->currentRow(), 2) << "the cleared cell";
    EXPECT_EQ(grid->currentColumn(), 5);
}

// A selection dragged upwards is the same block as one dragged downwards.
TEST_F(ProfilePageTest, ASelectionDraggedUpwardsIsCopiedAndDeleted)
{
    workspaceProfile(0, 0) = threePoints();
    ProfilePage& page = openProfile(0);
    QTableWidget* grid = page.ProfilesGrid();
    // Unlike selectRows, this leaves the cursor on the last row of the block, so a command that
    // counted downwards from the cursor would take the wrong rows.
    const auto dragUp = [grid] {
        grid->clearSelection();
        grid->setCurrentCell(2, 2, QItemSelectionModel::NoUpdate);
        grid->setRangeSelected(QTableWidgetSelectionRange(1, 1, 2, 2), true);
    };
    dragUp();
    key(page, Qt::Key_C);
    // Copying takes just the selected columns, parted by tabs, with CR LF after each row.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "90.000\t60\r\n180.000\t70\r\n");
    dragUp();
    key(page, Qt::Key_Delete, Qt::NoModifier);
    // Two columns were selected, yet Delete removes whole points: lastIndex 2 means that one point
    // is left.
    EXPECT_EQ(axes::lastIndex(workspaceProfile(0, 0)), 2) << "rows 2 and 3 deleted";
    EXPECT_EQ(workspaceProfile(0, 0)[1], threePoints()[1]);
}

TEST_F(ProfilePageTest, TheButtonsCarryTheirToolTips)
{
    ProfilePage& page = openProfile(0);
    // In the order of the page's command enumeration. The loop runs up to its count, so a new
    // command needs an entry here as well.
    const char* const profileTips[] = {"Load profile from device", "Save profile to device", "Load profile from Hard Disk",
                                       "Save profile to Harddisk", "Show graphic of profile",
                                       "Delete profile from memory", ""};
    for (int i = 0; i < ProfilePage::ProfileCommandCount; ++i)
        EXPECT_EQ(page.ProfileBtn(i)->toolTip(), QLatin1String(profileTips[i])) << i;
    const char* const gridTips[] = {"Add new row at selected position", "Delete selected rows",
                                    "Add new rows from clipboard", "Cut selected rowws to clipboard",
                                    "Check plausibility"};
    for (int i = 0; i < ProfilePage::GridCommandCount; ++i)
        EXPECT_EQ(page.GridBtn(i)->toolTip(), QLatin1String(gridTips[i])) << i;
}

TEST_F(ProfilePageTest, CheckButtonAndListShowTheProfile)
{
    workspaceProfile(0, 1) = threePoints();
    shell::model().WorkspaceAxes[0].Profile[1].Name = "cam";
    ProfilePage& page = openProfile(1);
    // A profile is "exist in mem" as soon as it has points; profile 0, which has none, is listed
    // as "not in mem".
    EXPECT_EQ(page.ProfilesCbo()->itemText(1), "Profile 1 cam (exist in mem)");
    EXPECT_EQ(page.ProfilesCbo()->itemText(0), "Profile 0  (not in mem)");
    EXPECT_EQ(page.ProfilesGrid()->rowCount(), 3);
    EXPECT_EQ(page.ProfilesGrid()->item(1, 1)->text(), "90.000");
    EXPECT_EQ(page.ProfilesGrid()->item(0, 4)->text(), "0.916");
    EXPECT_EQ(page.NmTxt()->text(), "15.000");
    EXPECT_EQ(hintOver(page.ProfilesGrid()), "[Ctrl+C/V] to copy/paste selection to/from clipboard");

    // The end position below the last point but one fails the check the button runs.
    workspaceProfile(0, 1)[0].Position = 100;
    // The end position of 100 units lies below point 2 at 90 degrees, which is 16384 units, so the
    // mark falls on that point's position.
    page.GridBtn(ProfilePage::CheckRows)->click();
    EXPECT_FALSE(page.editor().ProfileValid);
    EXPECT_EQ(page.editor().MarkedCell, (axes::GridCell{2, 1}));
    EXPECT_EQ(page.ProfilesGrid()->item(1, 1)->background().color(), QColor(0xFF, 0, 0));
    EXPECT_FALSE(page.ProfileBtn(ProfilePage::SaveProfile)->isEnabled());

    // Delete empties the profile, keeping its header and name.
    page.ProfileBtn(ProfilePage::DeleteProfile)->click();
    // An emptied profile reports lastIndex 0, the value that stands for no points at all.
    EXPECT_EQ(axes::lastIndex(workspaceProfile(0, 1)), 0);
    EXPECT_EQ(page.ProfilesGrid()->rowCount(), 0);
    EXPECT_EQ(page.ProfilesCbo()->itemText(1), "Profile 1 cam (not in mem)");
    // Without points the end position cannot be edited, although the header is still stored.
    EXPECT_FALSE(page.EndPosTxt()->isEnabled());
}

// The stored torque reveals whether a row was rewritten: 2000 is shown as 0.916, and reading that
// text back gives 0.916 * 32768 / 15 = 2001. A row that the command should leave alone must
// therefore still hold 2000.
TEST_F(ProfilePageTest, RowCommandsKeepTheStoredValuesOfUntouchedRows)
{
    struct Case {
        const char* name;
        std::function<void(ProfilePageTest&, ProfilePage&)> act;
        std::vector<std::int16_t> torques;   // of the points afterwards
        std::vector<std::int16_t> times;
        const char* clipboard;               // nullptr: not looked at
    };
    const Case cases[] = {
        {"cut row 1",
         [](ProfilePageTest&, ProfilePage& page) {
             // A single selected column is enough: the clipboard receives the whole row, from its
             // number to its time.
             selectRows(page, 1, 1);
             page.GridBtn(ProfilePage::CutRows)->click();
         },
         {2000, 2000}, {10, 20}, "1\t0.000\t50\t1\t0.916\t0\r\n"},
        {"ctrl+x rows 1 to 2",
         [](ProfilePageTest&, ProfilePage& page) {
             selectRows(page, 1, 2);
             key(page, Qt::Key_X);
         },
         {2000}, {20}, "1\t0.000\t50\t1\t0.916\t0\r\n2\t90.000\t60\t2\t0.916\t10\r\n"},
        {"cut row 1, fill it in again",
         [](ProfilePageTest&, ProfilePage& page) {
             selectRows(page, 1, 1);
             page.GridBtn(ProfilePage::CutRows)->click();
             // The filled-in row goes before the selected one, so the cut point returns to its old
             // place, now with a torque of 2001 from its text.
             selectRows(page, 1, 1);
             page.GridBtn(ProfilePage::FillIn)->click();
         },
         {2001, 2000, 2000}, {0, 10, 20}, nullptr},
        {"ctrl+c torque of row 2, ctrl+v onto row 3",
         [](ProfilePageTest&, ProfilePage& page) {
             selectRows(page, 2, 2, 4);
             key(page, Qt::Key_C);
             // The torque of row 3 alone is selected, so the paste writes that one field and
             // leaves the time of 20 as it was.
             selectRows(page, 3, 3, 4);
             key(page, Qt::Key_V);
         },
         {2000, 2000, 2001}, {0, 10, 20}, "0.916\r\n"},
        {"delete key on row 2",
         [](ProfilePageTest&, ProfilePage& page) {
             selectRows(page, 2, 2);
             key(page, Qt::Key_Delete, Qt::NoModifier);
         },
         {2000, 2000}, {0, 20}, nullptr},
        {"add before row 2",
         [](ProfilePageTest&, ProfilePage& page) {
             selectRows(page, 2, 2);
             // The new point starts with zeros and pushes the selected row down.
             page.GridBtn(ProfilePage::AddRow)->click();
         },
         {2000, 0, 2000, 2000}, {0, 0, 10, 20}, nullptr},
        {"pasting three lines on the last row writes only the first",
         [](ProfilePageTest&, ProfilePage& page) {
             // The paste starts on the last row, so the lines with 6 and 7 find no row, and
             // pasting over cells adds none.
             QGuiApplication::clipboard()->setText("5\r\n6\r\n7\r\n");
             selectRows(page, 3, 3, 5);
             key(page, Qt::Key_V);
         },
         {2000, 2000, 2000}, {0, 10, 5}, nullptr},
        {"hostile clipboard: a tab before CR LF ends the text",
         [](ProfilePageTest&, ProfilePage& page) {
             // Row 2 takes the 12; nothing after the line end is used, so row 3 keeps its time of
             // 20.
             QGuiApplication::clipboard()->setText(QString::fromLatin1("12\t\r\n\x01\x02\t7"));
             selectRows(page, 2, 2, 5);
             key(page, Qt::Key_V);
         },
         {2000, 2000, 2000}, {0, 12, 20}, nullptr},
        {"hostile clipboard: bytes, no line end",
         [](ProfilePageTest&, ProfilePage& page) {
             // Here the second line does reach row 3. Its first cell is no number and stores 0,
             // and the 7 behind the tab would fall beyond the last column.
             QGuiApplication::clipboard()->setText(QString::fromLatin1("12\r\n\x01\x02\t7"));
             selectRows(page, 2, 2, 5);
             key(page, Qt::Key_V);
         },
         {2000, 2000, 2000}, {0, 12, 0}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        workspaceProfile(0, 0) = threePoints();
        ProfilePage& page = openProfile(0);
        // Cleared after opening, so that the flag checked below is the command's own doing.
        shell::shared().WorkspaceChanged = false;
        c.act(*this, page);
        const ProfilePoints& points = workspaceProfile(0, 0);
        EXPECT_EQ(torques(points), c.torques);
        std::vector<std::int16_t> times;
        for (int i = 1; i < axes::lastIndex(points); ++i)
            times.push_back(points[i].Time);
        EXPECT_EQ(times, c.times);
        EXPECT_EQ(page.ProfilesGrid()->rowCount(), static_cast<int>(c.torques.size()));
        for (int r = 0; r < page.ProfilesGrid()->rowCount(); ++r) {
            // Row numbers are positions and not part of a point, so they must run from 1 without
            // gaps after rows come or go.
            EXPECT_EQ(page.ProfilesGrid()->item(r, 0)->text(), QString::number(r + 1)) << "renumbered";
        }
        if (c.clipboard != nullptr) {
            EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromLatin1(c.clipboard));
        }
        EXPECT_TRUE(shell::shared().WorkspaceChanged);
        EXPECT_EQ(points[0].Torque, 150) << "the header stays";
    }
}

TEST_F(ProfilePageTest, DownloadAndUploadThroughTheTransferWindow)
{
    workspaceProfile(0, 0) = threePoints();
    shell::model().WorkspaceAxes[0].Profile[0].Name = "cam";
    // No profile is marked as being in the device, so the bit found after the download was set by
    // it.
    shell::shared().ProfilesInDevice = 0;
    ProfilePage& page = openProfile(0);
    ASSERT_TRUE(page.ProfileBtn(ProfilePage::DownloadProfiles)->isEnabled());

    QStringList listed;
    script.answerDialog([&](QDialog& dialog) {
        auto& transfer = dynamic_cast<axes::UpDownProfileFrm&>(dialog);
        EXPECT_EQ(transfer.windowTitle(), "Download profiles");
        for (int k = 0; k < transfer.FileList()->count(); ++k)
            listed << transfer.FileList()->item(k)->text();
        transfer.StartStopBtn()->click();
    });
    page.ProfileBtn(ProfilePage::DownloadProfiles)->click();
    // Only the profile with points is offered. File names count axes and profiles from 1, so
    // profile 0 of axis 0 is AX1_PROF.I_1.
    EXPECT_EQ(listed, QStringList{"AX1_PROF.I_1  cam"});
    EXPECT_EQ(deviceRecords(0, 0), recordsOf(threePoints()));
    EXPECT_EQ(shell::shared().ProfilesInDevice, axes::profileBit(0, 0));
    EXPECT_TRUE(QDir(temp).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
        << "the temporary files are gone";

    // The module's profile comes back over a changed workspace profile.
    workspaceProfile(0, 0)[2].Position = 20000;
    // The model was changed behind the page, so it is refilled before the upload is started from
    // it.
    page.ActualizeProfileGrid();
    ASSERT_TRUE(page.ProfileBtn(ProfilePage::UploadProfiles)->isEnabled());
    bool closedByItself = false;
    script.answerDialog([&](QDialog& dialog) {
        auto& transfer = dynamic_cast<axes::UpDownProfileFrm&>(dialog);
        EXPECT_EQ(transfer.windowTitle(), "Upload profiles");
        transfer.StartStopBtn()->click();
        // The whole transfer runs inside the click, so a window that closes itself on success is
        // already hidden here.
        closedByItself = !transfer.isVisible();
    });
    shell::shared().WorkspaceChanged = false;
    page.ProfileBtn(ProfilePage::UploadProfiles)->click();
    EXPECT_TRUE(closedByItself);
    EXPECT_EQ(recordsOf(workspaceProfile(0, 0)), recordsOf(threePoints()));
    EXPECT_EQ(page.ProfilesGrid()->item(1, 1)->text(), "90.000") << "the page shows the fetched profile";
    EXPECT_TRUE(shell::shared().WorkspaceChanged);
}

// A failed line must leave both sides' bookkeeping alone: neither the workspace points nor the bit
// in ProfilesInDevice may change.
TEST_F(ProfilePageTest, AFailedTransferMarksItsLineAndKeepsTheWindowOpen)
{
    struct Case {
        const char* name;
        bool download;
        bool brokenMidway;   // else the module holds no such profile (upload)
    };
    const Case cases[] = {
        {"upload of an absent profile", false, false},
        {"upload broken midway", false, true},
        {"download broken midway", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfilePoints many;
        // The header and thirty points at 12 bytes each make 372 bytes, enough for a transfer of
        // many segments that can break partway.
        many.renew(31);
        for (int i = 1; i < 31; ++i)
            many[i] = {i * 100, 1, 1, 1, static_cast<std::int16_t>(i)};
        workspaceProfile(0, 2) = threePoints();
        if (c.brokenMidway) {
            // The long profile is placed on the sending side. For an upload the workspace keeps
            // its three points, so that a partly received profile would be noticed.
            if (c.download)
                workspaceProfile(0, 2) = many;
            else
                deviceHolds(0, 2, many);
            sim::vok::SdoFault toggle;
            // The toggle bit alternates from one SDO segment to the next, so a wrong one breaks
            // off a segmented transfer.
            toggle.kind = sim::vok::SdoFault::Kind::WrongToggle;
            setFault(0x2012, 0x2F, toggle);
        }
        const QByteArray before = recordsOf(workspaceProfile(0, 2));
        // For an upload the bit claims that the module has the profile, also in the case where it
        // holds none; otherwise the window would have no line to try.
        shell::shared().ProfilesInDevice = c.download ? 0 : axes::profileBit(0, 2);
        axes::UpDownProfileFrm transfer(c.download, shell::model(), shell::shared());
        QStringList lines;
        bool open = false;
        script.answerDialog([&](QDialog& dialog) {
            auto& t = dynamic_cast<axes::UpDownProfileFrm&>(dialog);
            t.StartStopBtn()->click();
            // Read right after the click, when the transfer has already failed, so this tells
            // whether the window stayed for the user.
            open = t.isVisible();
            for (int k = 0; k < t.FileList()->count(); ++k)
                lines << t.FileList()->item(k)->text();
            EXPECT_TRUE(t.AbortBtn()->isEnabled());
            // The button is back to its starting text, not left as a stop button.
            EXPECT_EQ(t.StartStopBtn()->text(), "&Start Transfer");
        });
        shell::ui().execDialog(transfer);
        clearFaults();
        EXPECT_TRUE(open);
        EXPECT_EQ(lines, QStringList{"AX1_PROF.I_3    ERROR"});
        EXPECT_EQ(recordsOf(workspaceProfile(0, 2)), before) << "the workspace profile stays";
        EXPECT_EQ(shell::shared().ProfilesInDevice, c.download ? 0 : axes::profileBit(0, 2));
        EXPECT_FALSE(errors().empty()) << "the failure is listed";
        EXPECT_TRUE(QDir(temp).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }
}

// A stop or the close box during the second of three profiles: the second
// is not stored, the third not touched. Stop keeps the window open; the close
// box closes it once the stopped transfer has returned.
TEST_F(ProfilePageTest, StopOrCloseDuringTheSecondOfThreeEndsTheTransfer)
{
    struct Case {
        const char* name;
        bool closeBox;
    };
    const Case cases[] = {{"stop button", false}, {"close box", true}};
    ProfilePoints many;
    // Sixty points make the transfer long enough for events to be handled while the second profile
    // is still moving.
    many.renew(61);
    for (int i = 1; i < 61; ++i)
        many[i] = {i * 100, 1, 1, 1, static_cast<std::int16_t>(i)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The shown profile passes the check, which the Download button asks for.
        workspaceProfile(0, 0) = threePoints();
        workspaceProfile(0, 1) = many;
        workspaceProfile(0, 2) = many;
        shell::shared().ProfilesInDevice = 0;
        ProfilePage& page = openProfile(0);
        ASSERT_TRUE(page.ProfileBtn(ProfilePage::DownloadProfiles)->isEnabled());
        QStringList lines;
        bool openWhileStopping = false;
        bool openAfterwards = true;
        script.answerDialog([&](QDialog& dialog) {
            auto& t = dynamic_cast<axes::UpDownProfileFrm&>(dialog);
            // Runs whenever the program handles events, which it also does in the middle of a
            // transfer; this is how the test gets to act while the Start click has not yet
            // returned.
            host.onEvents = [&] {
                // The user stops while the second profile moves.
                if (!t.transferRunning() || !t.ActualFileLbl()->text().startsWith("AX1_PROF.I_2"))
                    return;
                if (c.closeBox)
                    t.close();
                else
                    t.StartStopBtn()->click();
                // The stop is noted at once, although the transfer's own call is still below this
                // one on the stack. That also makes later calls of the hook return early.
                EXPECT_FALSE(t.transferRunning());
                openWhileStopping = t.isVisible();
            };
            t.StartStopBtn()->click();
            // The hook refers to the dialog and to locals of this answer, so it must be gone
            // before they are.
            host.onEvents = nullptr;
            openAfterwards = t.isVisible();
            for (int k = 0; k < t.FileList()->count(); ++k)
                lines << t.FileList()->item(k)->text();
        });
        page.ProfileBtn(ProfilePage::DownloadProfiles)->click();
        ASSERT_TRUE(script.allAnswersUsed());
        EXPECT_TRUE(openWhileStopping) << "the transfer still works in the window";
        EXPECT_EQ(openAfterwards, !c.closeBox);
        // The three possible states of a line: done, broken off, and never started, which shows no
        // result.
        EXPECT_EQ(lines, (QStringList{"AX1_PROF.I_1    OK", "AX1_PROF.I_2    ERROR", "AX1_PROF.I_3  "}));
        // Only the finished profile gets its bit; the interrupted one must not pass for stored.
        EXPECT_EQ(shell::shared().ProfilesInDevice, axes::profileBit(0, 0));
        EXPECT_EQ(deviceRecords(0, 0), recordsOf(threePoints()));
        EXPECT_TRUE(deviceRecords(0, 1).isEmpty()) << "the stopped profile is not stored";
        EXPECT_TRUE(deviceRecords(0, 2).isEmpty()) << "the third profile is not touched";
        EXPECT_TRUE(errors().empty()) << "a stop is no failure";
    }
}

TEST_F(ProfilePageTest, UnselectingEveryLineDisablesTheStart)
{
    workspaceProfile(0, 0) = threePoints();
    axes::UpDownProfileFrm transfer(true, shell::model(), shell::shared());
    script.answerDialog([&](QDialog& dialog) {
        auto& t = dynamic_cast<axes::UpDownProfileFrm&>(dialog);
        ASSERT_EQ(t.FileList()->count(), 1);
        // The line is selected when the window opens, so Start is available without a click in the
        // list.
        EXPECT_TRUE(t.StartStopBtn()->isEnabled());
        t.FileList()->clearSelection();
        EXPECT_FALSE(t.StartStopBtn()->isEnabled());
    });
    shell::ui().execDialog(transfer);
}

// The underscores of the file names lie at the bottom of the font's height:
// each row of both profile lists holds that height inside the frame a
// selected row is drawn with.
TEST_F(ProfilePageTest, TheProfileListsGiveEachRowTheFontsFullHeight)
{
    workspaceProfile(0, 0) = threePoints();
    workspaceProfile(0, 3) = threePoints();
    const auto expectFullHeightRows = [](QListWidget* list) {
        SCOPED_TRACE(list->objectName().toStdString());
        ASSERT_EQ(list->count(), 2);
        // The style draws a selected row with a frame above and below the text, so the margin
        // counts twice in the height wanted.
        const int frame = list->style()->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, list);
        const int textHeight = QFontMetrics(list->font()).height();
        for (int row = 0; row < list->count(); ++row) {
            EXPECT_TRUE(list->item(row)->text().contains(u'_'));
            EXPECT_GE(list->visualItemRect(list->item(row)).height(), textHeight + 2 * frame) << "row " << row;
        }
    };
    axes::UpDownProfileFrm transfer(true, shell::model(), shell::shared());
    // Measured while the dialog is open, because the rows have their final height only once the
    // list is laid out.
    script.answerDialog([&](QDialog& dialog) {
        expectFullHeightRows(dynamic_cast<axes::UpDownProfileFrm&>(dialog).FileList());
    });
    shell::ui().execDialog(transfer);
    axes::ProfileSaveFrm save(shell::model(), shell::shared());
    script.answerDialog([&](QDialog& dialog) {
        expectFullHeightRows(dynamic_cast<axes::ProfileSaveFrm&>(dialog).DocProfileList());
    });
    shell::ui().execDialog(save);
    // A dialog that never opened would have run no checks at all; unused answers would show that.
    EXPECT_TRUE(script.allAnswersUsed());
}

TEST_F(ProfilePageTest, SaveWindowWritesThePointFiles)
{
    struct Case {
        const char* name;
        int button;
        bool selectSecondOnly;
        QStringList files;
    };
    // Saving everything, saving a selection, and leaving without saving. Profiles 0 and 3 have
    // points, and their files end in 1 and 4.
    const Case cases[] = {
        {"save all", axes::ProfileSaveFrm::SaveAll, false, {"AX1_PROF.I_1", "AX1_PROF.I_4"}},
        {"save selected", axes::ProfileSaveFrm::SaveSelected, true, {"AX1_PROF.I_4"}},
        {"exit", axes::ProfileSaveFrm::ExitWithoutSaving, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so the files of one case cannot pass for those of the next.
        const QString folder = temp + "/" + c.name;
        ASSERT_TRUE(QDir().mkpath(folder));
        shell::shared().WorkDir = folder;
        workspaceProfile(0, 0) = threePoints();
        workspaceProfile(0, 3) = threePoints();
        // Makes the two profiles differ, so that contents written to the wrong file are found.
        workspaceProfile(0, 3)[1].Velocity = -5;
        ProfilePage& page = openProfile(0);
        ASSERT_TRUE(page.ProfileBtn(ProfilePage::SaveSeveral)->isEnabled());
        script.answerDialog([&](QDialog& dialog) {
            auto& save = dynamic_cast<axes::ProfileSaveFrm&>(dialog);
            EXPECT_EQ(save.SaveDirtxt()->text(), folder);
            ASSERT_EQ(save.DocProfileList()->count(), 2);
            EXPECT_EQ(save.DocProfileList()->item(1)->text(), "AX1_PROF.I_4  ");
            if (c.selectSecondOnly) {
                save.DocProfileList()->clearSelection();
                save.DocProfileList()->item(1)->setSelected(true);
            }
            save.SaveBtn(c.button)->click();
            // Each of the three buttons ends the dialog, including the one that writes nothing.
            EXPECT_FALSE(save.isVisible());
        });
        page.ProfileBtn(ProfilePage::SaveSeveral)->click();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), c.files);
        for (const QString& name : c.files) {
            QFile file(folder + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // The file's number counts from 1: the name ending in 1 belongs to profile 0, the one
            // ending in 4 to profile 3.
            EXPECT_EQ(file.readAll(), recordsOf(workspaceProfile(0, name.endsWith('1') ? 0 : 3)));
        }
    }
}

// An unnamed workspace gives the save window no folder: saving asks for one
// and writes nothing where the user did not choose.
TEST_F(ProfilePageTest, SavingWithoutAFolderAsksForOne)
{
    const QString current = temp + "/current";
    const QString chosen = temp + "/chosen";
    ASSERT_TRUE(QDir().mkpath(current));
    ASSERT_TRUE(QDir().mkpath(chosen));
    const QString previous = QDir::currentPath();
    // An empty folder name would resolve to the current directory, so that is made an empty folder
    // of the test's own, where a stray file would be seen.
    QDir::setCurrent(current);
    shell::shared().WorkDir.clear();
    workspaceProfile(0, 0) = threePoints();
    ProfilePage& page = openProfile(0);
    const struct {
        const char* what;
        std::optional<QString> answer;
        // The dialog's answer is a path with a file name, /x, of which the folder part is used;
        // the point file goes beside that name.
        QStringList written;
    } cases[] = {{"folder dialog cancelled", std::nullopt, {}}, {"a folder chosen", chosen + "/x", {"AX1_PROF.I_1"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops what the previous case recorded, so that the count of file dialogs below is for
        // this case alone.
        script.clear();
        script.answerFile(c.answer);
        bool stillOpen = false;
        script.answerDialog([&](QDialog& dialog) {
            auto& save = dynamic_cast<axes::ProfileSaveFrm&>(dialog);
            EXPECT_TRUE(save.SaveDirtxt()->text().isEmpty());
            save.SaveBtn(axes::ProfileSaveFrm::SaveAll)->click();
            stillOpen = save.isVisible();
            // After a cancelled folder dialog the window is still open, and it has to be left by
            // its own button or the modal call would not return.
            if (stillOpen)
                save.SaveBtn(axes::ProfileSaveFrm::ExitWithoutSaving)->click();
        });
        page.ProfileBtn(ProfilePage::SaveSeveral)->click();
        const auto asked = script.interactions(shell::Interaction::Kind::File);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].file.title, "Open Directory for saving profiles to");
        EXPECT_EQ(stillOpen, !c.answer.has_value());
        EXPECT_EQ(QDir(chosen).entryList(QDir::Files), c.written);
        EXPECT_TRUE(QDir(current).entryList(QDir::Files).isEmpty()) << "nothing in the program's folder";
    }
    // The current directory belongs to the whole process, so it is put back for the tests that
    // follow.
    QDir::setCurrent(previous);
}

TEST_F(ProfilePageTest, TheWorkspaceSaveShowsTheSaveWindowAndAFailedFileIsReported)
{
    workspaceProfile(0, 1) = threePoints();
    // This folder is never created, so writing the point file has to fail.
    shell::shared().WorkDir = temp + "/missing/folder";
    openProfile(1);
    ASSERT_TRUE(shell::axisServices().AxisWindowActive());
    QString shown;
    script.answerDialog([&](QDialog& dialog) {
        shown = dialog.objectName();
        dynamic_cast<axes::ProfileSaveFrm&>(dialog).SaveBtn(axes::ProfileSaveFrm::SaveAll)->click();
    });
    // The call that the shell makes after a workspace save, instead of the page's own button.
    shell::axisServices().ShowProfileSaveForm();
    EXPECT_EQ(shown, "ProfileSaveFrm");
    const auto messages = script.messages();
    // One profile has points, so one failure is reported, and it names the file of profile 1,
    // which ends in 2.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains("AX1_PROF.I_2")) << messages[0].text.toStdString();
}

// "Upload" in the save window replaces the workspace's points; once the
// window closes, from either opener, the page shows them, so that the next
// cell edit changes only its own cell of the uploaded profile.
TEST_F(ProfilePageTest, AnUploadFromTheSaveWindowRefillsThePage)
{
    const struct {
        const char* what;
        bool afterWorkspaceSave;   // else "Save multi"
    } cases[] = {{"Save multi", false}, {"after a workspace save", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        shell::shared().WorkDir = temp;
        workspaceProfile(0, 0) = threePoints();
        ProfilePoints fetched = threePoints();
        for (int i = 1; i <= 3; ++i)
            fetched[i].Velocity = static_cast<std::int16_t>(100 * i);
        deviceHolds(0, 0, fetched);
        shell::shared().ProfilesInDevice = axes::profileBit(0, 0);
        ProfilePage& page = openProfile(0);
        ASSERT_EQ(page.ProfilesGrid()->item(0, 2)->text(), "50");
        // Two answers are queued for nested dialogs: this one is for the save window, whose Upload
        // button opens the transfer window, and the next one answers that.
        script.answerDialog([](QDialog& dialog) {
            auto& save = dynamic_cast<axes::ProfileSaveFrm&>(dialog);
            ASSERT_TRUE(save.UploadBtn()->isEnabled());
            save.UploadBtn()->click();
            save.SaveBtn(axes::ProfileSaveFrm::ExitWithoutSaving)->click();
        });
        script.answerDialog([](QDialog& dialog) { dynamic_cast<axes::UpDownProfileFrm&>(dialog).StartStopBtn()->click(); });
        if (c.afterWorkspaceSave)
            shell::axisServices().ShowProfileSaveForm();
        else
            page.ProfileBtn(ProfilePage::SaveSeveral)->click();
        ASSERT_TRUE(script.allAnswersUsed());
        // Checked before the page, so that a failed upload is not mistaken for a page that was not
        // refilled.
        ASSERT_EQ(recordsOf(workspaceProfile(0, 0)), recordsOf(fetched));
        EXPECT_EQ(page.ProfilesGrid()->item(0, 2)->text(), "100") << "the page shows the uploaded profile";

        page.ProfilesGrid()->item(2, 3)->setText("9");
        // The expected profile gets the same edit; any cell still holding an old value would show
        // up when all the records are compared.
        fetched[3].Acceleration = 9;
        EXPECT_EQ(recordsOf(workspaceProfile(0, 0)), recordsOf(fetched)) << "only the edited cell changed";
    }
}

// A cut-off point file loads its whole points; a point file that cannot be
// read is named, and the workspace opens without it.
TEST_F(ProfilePageTest, AWorkspaceOpensWhateverItsPointFilesHold)
{
    // Adds the point files to the loading of a workspace, which the fixture's own set-up does not
    // do.
    axes::installProfileFiles(shell::model());
    const QString folder = temp + "/cut";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/cut.vok";
    shell::shared().ProfilesInDevice = 0;
    shell::model().WorkspaceAxes[0].Desc = "saved axis";
    // The workspace is written first and the point files are laid beside it afterwards, so that
    // the save cannot replace them.
    ASSERT_TRUE(shell::WriteWorkspaceFile(path).ok);
    const QString cutOff = folder + "/AX1_PROF.I_1";
    {
        QFile file(cutOff);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Four whole records of 12 bytes, the header and three points, followed by 5 bytes that
        // make no record.
        file.write(recordsOf(threePoints()) + QByteArray(5, 'x'));
    }
    {
        QFile file(folder + "/AX1_PROF.I_2");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The header and the greatest number of points take kMaxProfilePoints + 1 records, so this
        // file is one record too long. Resizing gives it that size without writing data.
        ASSERT_TRUE(file.resize((axes::kMaxProfilePoints + 2) * 12));   // sparse
    }
    // Changed after the save, so that finding the saved text again proves the workspace was really
    // loaded.
    shell::model().WorkspaceAxes[0].Desc = "before";
    ProfilePage& page = openProfile(0);
    shell::shared().WorkspaceChanged = false;
    window->LoadWorkspace(path);
    EXPECT_EQ(shell::model().WorkspaceAxes[0].Desc, "saved axis");
    EXPECT_EQ(recordsOf(workspaceProfile(0, 0)), recordsOf(threePoints()));
    EXPECT_EQ(page.ProfilesGrid()->rowCount(), 3);
    auto messages = script.messages();
    // Only the file that cannot be read is reported here; the cut-off one loads its whole points
    // without a message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Profile load");
    EXPECT_TRUE(messages[0].text.contains("AX1_PROF.I_2")) << messages[0].text.toStdString();
    EXPECT_FALSE(messages[0].text.contains("AX1_PROF.I_1")) << messages[0].text.toStdString();

    // The Load button tells how much it left out.
    script.clear();
    page.ProfilesCbo()->setCurrentIndex(2);
    page.ProfilesCbo_Click();
    script.answerFile(cutOff);
    script.answerMessage(shell::MsgResult::Yes);   // another profile's name
    page.ProfileBtn(ProfilePage::LoadProfile)->click();
    EXPECT_EQ(recordsOf(workspaceProfile(0, 2)), recordsOf(threePoints()));
    messages = script.messages();
    // First the question about the differing name, then the note about what was left out.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].title, "Profile load");
    EXPECT_TRUE(messages[1].text.contains("5 bytes")) << messages[1].text.toStdString();
}

// The page does not watch the model, so the shell has to ask for a refill after it has changed the
// points.
TEST_F(ProfilePageTest, TheShellRefillsTheOpenPage)
{
    ProfilePage& page = openProfile(2);
    EXPECT_EQ(page.ProfilesGrid()->rowCount(), 0);
    workspaceProfile(0, 2) = threePoints();
    shell::axisServices().ActualizeProfileGrid();
    EXPECT_EQ(page.ProfilesGrid()->rowCount(), 3);
    EXPECT_EQ(page.ProfilesGrid()->item(2, 1)->text(), "180.000");
}

TEST_F(ProfilePageTest, LoadAndSaveOneProfile)
{
    workspaceProfile(0, 0) = threePoints();
    ProfilePage& page = openProfile(0);
    const QString file = temp + "/AX1_PROF.I_1";
    script.answerFile(file);
    page.ProfileBtn(ProfilePage::SaveProfile)->click();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The saved file is the plain run of records, header first, byte for byte.
    EXPECT_EQ(saved.readAll(), recordsOf(threePoints()));

    // Loading a file of another profile asks; No keeps the profile.
    page.ProfilesCbo()->setCurrentIndex(1);
    page.ProfilesCbo_Click();
    script.answerFile(file);
    script.answerMessage(shell::MsgResult::No);
    page.ProfileBtn(ProfilePage::LoadProfile)->click();
    // Still without points: No was answered before anything was written to the profile.
    EXPECT_EQ(axes::lastIndex(workspaceProfile(0, 1)), 0);
    script.answerFile(file);
    script.answerMessage(shell::MsgResult::Yes);
    page.ProfileBtn(ProfilePage::LoadProfile)->click();
    EXPECT_EQ(recordsOf(workspaceProfile(0, 1)), recordsOf(threePoints()));
    EXPECT_EQ(page.ProfilesGrid()->rowCount(), 3);
    const auto messages = script.messages();
    // One question for each of the two loads; a load that succeeds adds no message of its own.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "The name AX1_PROF.I_1 differs\rfrom destination profile! AX1_PROF.I_2\r\r"
                                "Would you load the profile ?");
}

} // namespace
} // namespace korvane::test
