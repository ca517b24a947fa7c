// The user value window opened from the main window's View menu: its grids,
// adding and deleting rows with the device image kept aligned (down to the
// simulated module through a send and an upload), the cell editors driven by
// keys, and its layout kept in the settings.
#include "main_window_chain_fixture.h"

#include "comm/parameter_map.h"
#include "comm/parameter_transfer.h"
#include "monitor/user_value_help.h"
#include "monitor/user_value_layout.h"
#include "monitor/user_value_lists.h"
#include "monitor/windows/error_window.h"
#include "monitor/windows/monitor_install.h"
#include "monitor/windows/user_value_window.h"
#include "shell/core/user_settings.h"
#include "shell/ui/color_code.h"
#include "shell/ui/choice_combo_box.h"
#include "shell/ui/help_topics.h"
#include "shell/ui/twips.h"
#include "support/event_count.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QtTest/QTest>

namespace korvane::test {
namespace {

using monitor::UserValueFrm;
using shell::FormId;
using shell::model;
using shell::shared;

// Runs the window inside the real main window and workspace of the base fixture. The static
// helpers send keys straight to a widget, so most tests do not depend on the program having the
// keyboard focus; the one that does says so and uses QTest instead.
class UserValueWindowTest : public MainWindowChainTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the monitor windows are installed on top of what
        // it sets up, and the layout below has to be written after it.
        MainWindowChainTest::SetUp();
        monitor::installMonitorWindows(shell::model(), shell::shared(), comm::commState().SdoErrors);
        // A known window size in twips, so that a size left in the shared settings by another test
        // cannot decide how the window opens.
        shell::UserValueFormLayout& layout = shared().Settings.UserValueFrmLayout;
        layout.Width = 7185;
        layout.Height = 4875;
    }
    void TearDown() override
    {
        // The factories are registered globally and would outlive this fixture. They are replaced
        // by empty ones before the base class takes the main window down.
        for (FormId id : {FormId::UserValueFrm, FormId::ErrorFrm, FormId::CANErrorFrm})
            shell::installFormFactory(id, {});
        MainWindowChainTest::TearDown();
    }

    // View > "&User defined values".
    UserValueFrm& open()
    {
        // The menu entry is a toggle: on a window that is already open it minimises it. Call this
        // only while the window is closed.
        window->menuEntry(shell::MenuUserValues)->trigger();
        auto* frm = dynamic_cast<UserValueFrm*>(window->form(FormId::UserValueFrm));
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and this
        // function has to return a reference.
        EXPECT_NE(frm, nullptr);
        EXPECT_TRUE(frm->Active());
        return *frm;
    }
    // The form sits directly in its MDI sub-window, and it is that frame which carries the size,
    // position and maximised state. The cast gives null when the parent is something else, so
    // callers assert on it first.
    QMdiSubWindow* frameOf(UserValueFrm& frm) { return qobject_cast<QMdiSubWindow*>(frm.parentWidget()); }

    // Delivers one key press synchronously to the given widget, whichever control has the focus.
    // No release follows, and the text must be passed along because the grid and the editor react
    // to the typed character as well as to the key code.
    static void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      const QString& text = {})
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(target, &event);
    }
    // Types on the grid's current cell: the first character starts the edit,
    // the others go into the editor.
    static void typeOn(UserValueFrm& frm, int grid, const QString& text)
    {
        // An empty text means clearing the cell: Delete opens the editor on an empty text, and the
        // caller's Enter then stores it.
        if (text.isEmpty()) {
            press(frm.ValGrid(grid), Qt::Key_Delete);
            return;
        }
        // The key code is left unknown on purpose, so that what happens depends on the character
        // alone.
        press(frm.ValGrid(grid), Qt::Key_unknown, Qt::NoModifier, text.left(1));
        for (QChar c : text.mid(1))
            press(frm.ValTxt(), Qt::Key_unknown, Qt::NoModifier, QString(c));
    }
    // Types into a cell and ends the edit with Enter.
    static void edit(UserValueFrm& frm, int grid, int row, int column, const QString& text)
    {
        frm.ValGrid(grid)->setCurrentCell(row, column);
        typeOn(frm, grid, text);
        // A failed ASSERT leaves only this helper; the calling test runs on with the cell
        // unedited. isHidden asks whether the editor itself was hidden, whatever the state of the
        // windows around it.
        ASSERT_FALSE(frm.ValTxt()->isHidden()) << "editor open on " << row << "," << column;
        press(frm.ValTxt(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    }
    // The design's width of a column, or what its header and its choice box need when that is wider.
    static int defaultWidth(UserValueFrm& frm, int grid, int column)
    {
        QTableWidget* g = frm.ValGrid(grid);
        // Works out the expected width independently of the window, from the fonts and style in
        // use, so the tests hold on platforms with other text sizes. The design's width is the
        // lower limit and is only ever raised by the steps below.
        int width = shell::twipsToPixels(monitor::kDefaultColumnWidths[column]);
        QStringList texts = monitor::ChoiceItems(grid == 0 ? monitor::UserGrid::ReWrite : monitor::UserGrid::Actual,
                                                 column);
        // The header and the choices each need their text plus 12 pixels. For a column without
        // choices the list is empty, and the header alone can widen it.
        width = std::max(width, g->horizontalHeader()->fontMetrics().horizontalAdvance(
                                    g->horizontalHeaderItem(column)->text()) + 12);
        for (const QString& text : texts)
            width = std::max(width, g->fontMetrics().horizontalAdvance(text) + 12);
        if (texts.isEmpty())
            return width;
        // A choice column: the choice box, a pixel narrower than the cell, shows the longest choice.
        QComboBox* box = frm.ValCbo();
        // The box is measured with its own font, which need not be the grid's. The style then adds
        // the frame and the arrow to the longest text, and one more pixel makes up for the box
        // being narrower than its cell.
        int widest = 0;
        for (const QString& text : texts)
            widest = std::max(widest, box->fontMetrics().horizontalAdvance(text));
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.frame = box->hasFrame();
        const QSize needed = box->style()->sizeFromContents(QStyle::CT_ComboBox, &option,
                                                            QSize(widest, box->fontMetrics().height()), box);
        return std::max(width, needed.width() + 1);
    }
    static QString cell(UserValueFrm& frm, int grid, int row, int column)
    {
        const QTableWidgetItem* item = frm.ValGrid(grid)->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    static QStringList rowTexts(UserValueFrm& frm, int grid, int row)
    {
        QStringList texts;
        for (int c = 0; c < 8; ++c)
            texts << cell(frm, grid, row, c);
        return texts;
    }
    // Clicks a list button with the grid's current row at `row` (-1: none).
    static void clickAt(UserValueFrm& frm, int grid, int row, QPushButton* button)
    {
        // Column -1 goes with row -1, which leaves the grid without a current cell. The buttons
        // work from the current row, so this is how a test reaches the case where nothing is
        // selected.
        frm.ValGrid(grid)->setCurrentCell(row, row < 0 ? -1 : 0);
        button->click();
    }
};

TEST_F(UserValueWindowTest, OpensWithItsGridsControlsAndTheListsOfTheWorkspace)
{
    // The lists are filled before the window opens, since opening is what copies them into the
    // grids. The device list is given the same length, as its elements are paired with these by
    // position.
    shell::UserParList& rw = model().UserParReWrite;
    rw.renew(2);
    model().UserParReWriteDevice.renew(2);
    rw[0] = monitor::NewUserValue();
    rw[0].Name = "Vmax";
    rw[0].Value = 1500.0;
    // 1500 times 0.1 under the format "0.0" must show as "150.0" in the first row.
    rw[0].Factor = 0.1;
    rw[0].Format = "0.0";
    rw[0].Index = 0x201004;
    rw[0].Safety = 1;
    rw[1] = monitor::NewUserValue();
    rw[1].Name = "Desc";
    rw[1].Type = 1;
    rw[1].Value = QStringLiteral("Axis 1");
    rw[1].Index = 0x201001;
    model().UserParActual.renew(1);
    model().UserParActual[0] = monitor::NewUserValue();
    model().UserParActual[0].Safety = 1;

    UserValueFrm& frm = open();
    EXPECT_EQ(frm.windowTitle(), "User defined device values");
    EXPECT_EQ(frm.xLbl(0)->text(), "Read-Writeable values");
    EXPECT_EQ(frm.xLbl(1)->text(), "Actual values");
    EXPECT_TRUE(frm.ValTxt()->isHidden());
    // The editors are disabled as well as hidden while no cell is being edited, so they cannot
    // take the focus.
    EXPECT_FALSE(frm.ValTxt()->isEnabled());
    EXPECT_TRUE(frm.ValCbo()->isHidden());
    EXPECT_FALSE(frm.ValCbo()->isEnabled());
    ASSERT_EQ(frm.ValGrid(0)->rowCount(), 2);
    ASSERT_EQ(frm.ValGrid(1)->rowCount(), 1);
    EXPECT_EQ(rowTexts(frm, 0, 0), (QStringList{"Vmax", "150.0", "", "201004", "Value", "Safe", "0.1", "0.0"}));
    EXPECT_EQ(rowTexts(frm, 0, 1), (QStringList{"Desc", "Axis 1", "", "201001", "String", "Not safe", "1", "0"}));
    EXPECT_EQ(rowTexts(frm, 1, 0), (QStringList{"", "", "", "100000", "Value", "Fast", "1", "0"}));
    EXPECT_EQ(frm.ValGrid(1)->horizontalHeaderItem(5)->text(), "Rate");

    struct Control {
        QPushButton* button;
        const char* caption;
        const char* tip;
        int topic;
    };
    const Control controls[] = {
        {frm.ReWriteBtn(0), "&Add new", "Add a new row", monitor::kHelpAddRow},
        {frm.ReWriteBtn(1), "&Delete selected", "Delete selected row", monitor::kHelpDeleteRow},
        {frm.Actualbtn(0), "Add &new", "Add  a new row", monitor::kHelpAddRow},
        {frm.Actualbtn(1), "Delete &selected", "Delete selected row", monitor::kHelpDeleteRow},
        {frm.DefaultVisBtn(), "Default &vis.", "Default visualisation", monitor::kHelpDefaultVis},
        {frm.Whatthishelpbtn(), "?", "What's this help", 0},
    };
    for (const Control& c : controls) {
        EXPECT_EQ(c.button->text(), c.caption);
        EXPECT_EQ(c.button->toolTip(), c.tip);
        EXPECT_EQ(shell::helpTopicOf(c.button), c.topic) << c.caption;
        // The help text is looked up by the topic number, so a button with the wrong topic fails
        // here as well as on the line above.
        EXPECT_EQ(c.button->whatsThis(), monitor::UserValueHelpText(c.topic)) << c.caption;
    }
    EXPECT_EQ(shell::helpTopicOf(frm.ValGrid(0)), monitor::kHelpReWriteGrid);
    // The lower grid is asked through its viewport, the child widget that lies under the mouse in
    // a table.
    EXPECT_EQ(shell::helpTopicOf(frm.ValGrid(1)->viewport()), monitor::kHelpActualGrid);
    EXPECT_FALSE(frm.ValGrid(0)->whatsThis().isEmpty());

    // Escape on a grid closes the window; the lists stay in the workspace.
    press(frm.ValGrid(0), Qt::Key_Escape);
    EXPECT_FALSE(frm.Active());
    EXPECT_EQ(model().UserParReWrite.count(), 2);
}

TEST_F(UserValueWindowTest, AddAndDeleteAtStartMiddleAndEndKeepTheDeviceImageAlignedThroughSendAndUpload)
{
    // Connects to the simulated servo module; the reference lets the test read the module's object
    // dictionary directly and compare it with what the program believes.
    ServoModule& module = connect();
    // The workspace as the module holds it, so the send writes only the user values.
    comm::UploadAllParameters();
    comm::CopyDeviceToWorkspace();
    ASSERT_TRUE(errors().empty());
    UserValueFrm& frm = open();
    QTableWidget* grid = frm.ValGrid(0);

    // Empty list: the first entry, with the defaults shown in its row.
    shared().WorkspaceChanged = false;
    // With no row selected in an empty list the new entry becomes row 0. The flag was cleared just
    // before, so the check below shows that adding marks the workspace.
    clickAt(frm, 0, -1, frm.ReWriteBtn(0));
    EXPECT_TRUE(shared().WorkspaceChanged);
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(rowTexts(frm, 0, 0), (QStringList{"", "", "", "100000", "Value", "Not safe", "1", "0"}));
    EXPECT_EQ(grid->currentRow(), 0);
    // The key is typed before the value so that the later send has an object to write to: 0x201004
    // is object 0x2010, sub-index 4.
    edit(frm, 0, 0, 3, "201004");   // axis 1, sub 4
    edit(frm, 0, 0, 1, "1100");

    // At the end, then at the start (no current row), then in the middle.
    clickAt(frm, 0, 0, frm.ReWriteBtn(0));
    // Adding behind row 0 makes the new row 1 current, so the edits that follow can address it.
    // The list then grows in front and in the middle: 201004, 203004 becomes 201005, 201004,
    // 203004, and adding behind row 1 puts 202004 third.
    EXPECT_EQ(grid->currentRow(), 1);
    edit(frm, 0, 1, 3, "203004");
    edit(frm, 0, 1, 1, "3300");
    clickAt(frm, 0, -1, frm.ReWriteBtn(0));
    EXPECT_EQ(grid->currentRow(), 0);
    edit(frm, 0, 0, 3, "201005");
    edit(frm, 0, 0, 1, "1200");
    clickAt(frm, 0, 1, frm.ReWriteBtn(0));
    EXPECT_EQ(grid->currentRow(), 2);
    edit(frm, 0, 2, 3, "202004");
    edit(frm, 0, 2, 1, "2200");

    auto keys = [] {
        std::vector<std::int32_t> k;
        for (int i = 0; i < model().UserParReWrite.count(); ++i)
            k.push_back(model().UserParReWrite[i].Index);
        return k;
    };
    // The order is not ascending on purpose. If the two lists were paired by key or by age instead
    // of by position, the values compared after the send would not match.
    EXPECT_EQ(keys(), (std::vector<std::int32_t>{0x201005, 0x201004, 0x202004, 0x203004}));
    ASSERT_EQ(model().UserParReWriteDevice.count(), 4);
    // The edits changed the workspace entries only. The device elements keep the 0 of a new entry
    // until something has been read from the module.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(model().UserParReWriteDevice[i].Value, QVariant(0.0)) << "new device value " << i;

    // The send writes each entry and reads it back into its own device element.
    comm::DownloadAllParameters();
    // Read from the module's own dictionary, not from the program's image, so this proves that the
    // values arrived at the right objects.
    EXPECT_EQ(odNumber(module, 0x2010, 5), 1200);
    EXPECT_EQ(odNumber(module, 0x2010, 4), 1100);
    EXPECT_EQ(odNumber(module, 0x2020, 4), 2200);
    EXPECT_EQ(odNumber(module, 0x2030, 4), 3300);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(model().UserParReWriteDevice[i].Value.toDouble(), model().UserParReWrite[i].Value.toDouble())
            << i;

    // Delete at the start, in the middle and at the end.
    clickAt(frm, 0, 0, frm.ReWriteBtn(1));
    EXPECT_EQ(keys(), (std::vector<std::int32_t>{0x201004, 0x202004, 0x203004}));
    // Row 1 of the three that are left is 202004, the middle one.
    clickAt(frm, 0, 1, frm.ReWriteBtn(1));
    EXPECT_EQ(keys(), (std::vector<std::int32_t>{0x201004, 0x203004}));
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(cell(frm, 0, 1, 3), "203004");
    ASSERT_EQ(model().UserParReWriteDevice.count(), 2);
    // These values were read back before the deletions. The 3300 has moved from index 3 to 1
    // together with its entry, which shows that the same elements were removed from both lists.
    EXPECT_EQ(model().UserParReWriteDevice[0].Value.toDouble(), 1100.0);
    EXPECT_EQ(model().UserParReWriteDevice[1].Value.toDouble(), 3300.0);

    // The module changes behind the program; the upload fills each element from its own entry's object.
    chain->node().withModule([](ServoModule& m) {
        // Changed in the simulated module alone, so the new numbers can reach the device list only
        // through the upload. They differ from one another, so a swapped pair would show.
        m.dictionary().find(0x2010, 4)->setNumber(1111);
        m.dictionary().find(0x2030, 4)->setNumber(3333);
    });
    comm::UploadAllParameters();
    EXPECT_EQ(model().UserParReWriteDevice[0].Value.toDouble(), 1111.0);
    EXPECT_EQ(model().UserParReWriteDevice[1].Value.toDouble(), 3333.0);

    // The last row goes first; after that row 0 is the only one left.
    clickAt(frm, 0, 1, frm.ReWriteBtn(1));
    clickAt(frm, 0, 0, frm.ReWriteBtn(1));
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(model().UserParReWrite.count(), 0);
    EXPECT_EQ(model().UserParReWriteDevice.count(), 0);
    // Nothing left to delete: only the workspace is marked.
    shared().WorkspaceChanged = false;
    // With an empty grid there is no current row. The click must neither fail nor remove anything,
    // yet it still sets the changed mark.
    frm.ReWriteBtn(1)->click();
    EXPECT_TRUE(shared().WorkspaceChanged);
    EXPECT_EQ(model().UserParReWrite.count(), 0);
    EXPECT_TRUE(errors().empty());
}

TEST_F(UserValueWindowTest, TheActualListAddsAndDeletesWithoutTouchingTheDeviceImage)
{
    UserValueFrm& frm = open();
    // Emptied so that one element inserted by mistake would show in the count; the actual values
    // have no twin in the device image.
    model().UserParReWriteDevice.renew(0);
    clickAt(frm, 1, -1, frm.Actualbtn(0));
    // The first entry is current at row 0, so the second lands at row 1 and gets the name.
    // Deleting row 0 must then leave the named one.
    clickAt(frm, 1, 0, frm.Actualbtn(0));
    edit(frm, 1, 1, 0, "Current");
    ASSERT_EQ(model().UserParActual.count(), 2);
    EXPECT_EQ(rowTexts(frm, 1, 0), (QStringList{"", "", "", "100000", "Value", "Slow", "1", "0"}));
    EXPECT_EQ(model().UserParActual[1].Name, "Current");
    EXPECT_EQ(model().UserParReWriteDevice.count(), 0);
    clickAt(frm, 1, 0, frm.Actualbtn(1));
    ASSERT_EQ(model().UserParActual.count(), 1);
    EXPECT_EQ(model().UserParActual[0].Name, "Current");
    EXPECT_EQ(frm.ValGrid(1)->rowCount(), 1);
}

TEST_F(UserValueWindowTest, CellEditingByKeys)
{
    UserValueFrm& frm = open();
    clickAt(frm, 0, -1, frm.ReWriteBtn(0));
    // This refers into the workspace list, so it stays usable only while no row is added or
    // deleted. Nothing below changes the list.
    shell::UserPar& entry = model().UserParReWrite[0];

    struct Case {
        int column;
        const char* typed;
        const char* shown;
        std::int32_t index;   // Index after the edit
    };
    // The rows build on one another. Factor 2 is set before the value, so the typed "10" is stored
    // as 5, and the format comes last so that its effect on the Value cell can be checked after
    // the loop. The index column stands at 0x100000 from the empty text onward, which is why later
    // rows repeat it.
    const Case cases[] = {
        {3, "210103", "210103", 0x210103}, {3, "2101", "100000", 0x100000},
        {3, "2101039", "210103", 0x210103}, {3, "xyz", "100000", 0x100000},
        {3, "ffffff", "FFFFFF", 0xFFFFFF},  {3, "", "100000", 0x100000},
        {6, "2", "2", 0x100000},            {1, "10", "10", 0x100000},
        {0, "Speed", "Speed", 0x100000},    {2, "rpm", "rpm", 0x100000},
        {7, "0.00", "0.00", 0x100000},
    };
    for (const Case& c : cases) {
        // Before the empty text the key is moved away from the default; otherwise a dropped edit
        // would look the same as the fallback to 0x100000.
        if (std::string_view(c.typed).empty())
            entry.Index = 0xFFFFFF;
        shared().WorkspaceChanged = false;
        edit(frm, 0, 0, c.column, QString::fromLatin1(c.typed));
        EXPECT_TRUE(shared().WorkspaceChanged) << c.typed;
        EXPECT_TRUE(frm.ValTxt()->isHidden()) << c.typed;
        EXPECT_EQ(cell(frm, 0, 0, c.column), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(entry.Index, c.index) << c.typed;
        // Enter goes one column to the right. From the last column it would go to the next row,
        // but this grid has a single row, so there it stays.
        EXPECT_EQ(frm.ValGrid(0)->currentColumn(), c.column + 1 < 8 ? c.column + 1 : c.column)
            << "Enter moves on from " << c.column;
    }
    EXPECT_EQ(entry.Factor, 2.0);
    EXPECT_EQ(entry.Value.toDouble(), 5.0) << "10 typed with factor 2";
    EXPECT_EQ(entry.Name, "Speed");
    EXPECT_EQ(entry.Unit, "rpm");
    EXPECT_EQ(entry.Format, "0.00");
    EXPECT_EQ(cell(frm, 0, 0, 1), "10.00") << "the new format shows the value again";

    // Escape drops the edit: nothing stored, the workspace still marked, the window open.
    const shell::UserPar before = entry;
    // Cleared after the copy was taken, so the mark found below can come only from the dropped
    // edit. Starting an edit is enough to set it.
    shared().WorkspaceChanged = false;
    frm.ValGrid(0)->setCurrentCell(0, 0);
    typeOn(frm, 0, "Torque");
    EXPECT_EQ(frm.ValTxt()->text(), "Torque");
    press(frm.ValTxt(), Qt::Key_Escape);
    EXPECT_TRUE(frm.ValTxt()->isHidden());
    EXPECT_EQ(entry, before);
    EXPECT_EQ(cell(frm, 0, 0, 0), "Speed");
    EXPECT_TRUE(shared().WorkspaceChanged);
    EXPECT_TRUE(frm.Active());

    // Factor 0 and a factor that is no number: the value keeps what it held.
    for (const char* factor : {"0", "none"}) {
        // Both texts leave a factor of 0, so the "10" typed next would be divided by zero. The 5
        // stored earlier must survive, because an infinite value would otherwise be sent or saved
        // with the workspace.
        edit(frm, 0, 0, 6, factor);
        EXPECT_EQ(entry.Factor, 0.0);
        EXPECT_EQ(cell(frm, 0, 0, 6), "0");
        edit(frm, 0, 0, 1, "10");
        EXPECT_EQ(entry.Value.toDouble(), 5.0) << factor;
        EXPECT_TRUE(std::isfinite(entry.Value.toDouble()));
    }
}

TEST_F(UserValueWindowTest, EditorKeysMoveThroughTheGridAndStoreOnTheWay)
{
    UserValueFrm& frm = open();
    // Two rows are needed, so that there is both a next row to move to and a last row to stop at.
    clickAt(frm, 0, -1, frm.ReWriteBtn(0));
    clickAt(frm, 0, 0, frm.ReWriteBtn(0));
    QTableWidget* grid = frm.ValGrid(0);

    // Enter in the last column goes on to the first column of the next row.
    edit(frm, 0, 0, 7, "0.0");
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), 0);
    // In the last cell of the last row it stays.
    edit(frm, 0, 1, 7, "#");
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), 7);
    EXPECT_EQ(model().UserParReWrite[1].Format, "#");

    // Up and Down end the edit and move the row; not beyond the first or last row.
    struct Move {
        int row;
        int key;
        const char* typed;
        int rowAfter;
    };
    // The rows run in order and leave their names behind: row 0 ends as "C" and row 1 as "D". The
    // openings further down rely on that "D". The second and fourth moves start at the edge, where
    // the edit is still stored but the row stays.
    const Move moves[] = {{1, Qt::Key_Up, "B", 0}, {0, Qt::Key_Up, "A", 0}, {0, Qt::Key_Down, "C", 1},
                          {1, Qt::Key_Down, "D", 1}};
    for (const Move& m : moves) {
        grid->setCurrentCell(m.row, 0);
        typeOn(frm, 0, m.typed);
        press(frm.ValTxt(), m.key);
        EXPECT_TRUE(frm.ValTxt()->isHidden()) << m.typed;
        EXPECT_EQ(model().UserParReWrite[m.row].Name, m.typed);
        EXPECT_EQ(grid->currentRow(), m.rowAfter) << m.typed;
    }

    // Backspace and Delete open the editor on an empty text; Insert and Enter on the cell's text.
    struct Opening {
        int key;
        const char* text;
        const char* editor;
    };
    // Backspace arrives with its control character as text and Delete with none, and both must
    // clear the cell. Insert and Enter keep the old text, so the user can amend it.
    const Opening openings[] = {{Qt::Key_Backspace, "\b", ""},
                                {Qt::Key_Delete, "", ""},
                                {Qt::Key_Insert, "", "D"},
                                {Qt::Key_Return, "\r", "D"}};
    for (const Opening& o : openings) {
        grid->setCurrentCell(1, 0);
        press(grid, o.key, Qt::NoModifier, QString::fromLatin1(o.text));
        ASSERT_FALSE(frm.ValTxt()->isHidden()) << o.key;
        EXPECT_EQ(frm.ValTxt()->text(), o.editor) << o.key;
        // Escape drops the edit, so the cell still holds "D" for the next key.
        press(frm.ValTxt(), Qt::Key_Escape);
    }
    // A blank starts nothing.
    press(grid, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_TRUE(frm.ValTxt()->isHidden());

    // Alt+arrow on a grid and Ctrl+arrow in the editor belong to the focus
    // movement between the controls: the current cell stays.
    grid->setCurrentCell(0, 2);
    press(grid, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(grid->currentRow(), 0);
    typeOn(frm, 0, "x");
    press(frm.ValTxt(), Qt::Key_Down, Qt::ControlModifier);
    // The editor also stays open with its text: Ctrl+Down did not end the edit as a plain Down
    // would.
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(frm.ValTxt()->text(), "x");
}

TEST_F(UserValueWindowTest, ChoiceCellsTakeOnlyAChoiceMadeWithEnterOrFromTheDroppedList)
{
    UserValueFrm& frm = open();
    clickAt(frm, 0, -1, frm.ReWriteBtn(0));
    clickAt(frm, 1, -1, frm.Actualbtn(0));
    QTableWidget* grid = frm.ValGrid(0);
    shell::ChoiceComboBox* box = frm.ValCbo();

    struct Case {
        int grid;
        int column;
        const char* second;   // the second item
        int* field;
    };
    // The pointers lead into the two lists, so no row may be added or deleted while the table is
    // in use. The four fields start at 0, which is why a 1 proves that the second choice was
    // taken.
    const Case cases[] = {
        {0, 4, "String", &model().UserParReWrite[0].Type},
        {0, 5, "Safe", &model().UserParReWrite[0].Safety},
        {1, 4, "String", &model().UserParActual[0].Type},
        {1, 5, "Fast", &model().UserParActual[0].Safety},
    };
    for (const Case& c : cases) {
        QTableWidget* g = frm.ValGrid(c.grid);
        g->setCurrentCell(0, c.column);
        // Enter on a choice cell opens the box, just as it opens the text editor on the other
        // columns.
        press(g, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        ASSERT_FALSE(box->isHidden()) << c.second;
        EXPECT_EQ(box->count(), 2);
        EXPECT_EQ(box->itemText(1), c.second);
        // Stepping with the arrow keys takes nothing; Escape neither closes nor takes.
        press(box, Qt::Key_Down);
        // The box already shows the second choice while the field still holds the first. Displayed
        // and stored choice may differ until Enter.
        EXPECT_EQ(box->currentText(), c.second);
        EXPECT_EQ(*c.field, 0) << c.second;
        press(box, Qt::Key_Escape);
        EXPECT_TRUE(frm.Active());
        EXPECT_FALSE(box->isHidden());
        EXPECT_EQ(*c.field, 0) << c.second;
        // Enter takes it and moves on.
        press(box, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        // Enter sent to the box stores the index of the shown item, writes its text into the cell
        // and moves on: from column 4 to 5, or from 5 to 6.
        EXPECT_EQ(*c.field, 1) << c.second;
        EXPECT_EQ(cell(frm, c.grid, 0, c.column), c.second);
        EXPECT_EQ(g->currentColumn(), c.column + 1);
        EXPECT_TRUE(box->isHidden());
    }

    // A pasted text that is no choice turns into the first item when the edit begins.
    QGuiApplication::clipboard()->setText(QStringLiteral("junk"));
    // Pasting into a choice cell begins an edit. The text is no choice, so cell and box fall back
    // to "Value", while the field keeps the 1 taken in the loop above; it would change only with
    // an Enter.
    grid->setCurrentCell(0, 4);
    press(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(cell(frm, 0, 0, 4), "Value");
    EXPECT_EQ(box->currentText(), "Value");
    EXPECT_EQ(model().UserParReWrite[0].Type, 1) << "no choice taken yet";
}

TEST_F(UserValueWindowTest, CopyAndPasteOfOneCell)
{
    UserValueFrm& frm = open();
    QTableWidget* upper = frm.ValGrid(0);
    QTableWidget* lower = frm.ValGrid(1);

    // On a grid without entries, Ctrl+V does nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("Pasted"));
    // Cleared here so that a paste which wrongly began an edit would be noticed through the mark,
    // even if no editor were left open.
    shared().WorkspaceChanged = false;
    press(upper, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(frm.ValTxt()->isHidden());
    EXPECT_FALSE(shared().WorkspaceChanged);

    clickAt(frm, 0, -1, frm.ReWriteBtn(0));
    clickAt(frm, 1, -1, frm.Actualbtn(0));
    upper->setCurrentCell(0, 3);
    press(upper, Qt::Key_C, Qt::ControlModifier);
    // The clipboard gets the cell's text as shown, here the hex digits of the key.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "100000");

    // Pasted into the Name cell: the editor opens on it, Enter stores it.
    QGuiApplication::clipboard()->setText(QStringLiteral("Pasted"));
    upper->setCurrentCell(0, 0);
    press(upper, Qt::Key_V, Qt::ControlModifier);
    ASSERT_FALSE(frm.ValTxt()->isHidden());
    // The pasted text is selected, so that typing straight away replaces it.
    EXPECT_EQ(frm.ValTxt()->selectedText(), "Pasted");
    EXPECT_EQ(model().UserParReWrite[0].Name, "") << "stored only when the edit ends";
    press(frm.ValTxt(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(model().UserParReWrite[0].Name, "Pasted");

    // The actual values' Value cell takes the text without an edit; a double
    // click there opens nothing and leaves the workspace unmarked.
    lower->setCurrentCell(0, 1);
    shared().WorkspaceChanged = false;
    press(lower, Qt::Key_V, Qt::ControlModifier);
    // Only the cell's text changes. The entry keeps its 0, as the last line of the test confirms,
    // because this column shows what the device reports.
    EXPECT_EQ(cell(frm, 1, 0, 1), "Pasted");
    EXPECT_TRUE(frm.ValTxt()->isHidden());
    // Called directly in place of a double click. Typing is tried next, because both ways of
    // starting an edit have to respect that this column has no editor.
    frm.ValGridBeginEdit(1);
    typeOn(frm, 1, "5");
    EXPECT_TRUE(frm.ValTxt()->isHidden());
    EXPECT_FALSE(shared().WorkspaceChanged);
    EXPECT_EQ(model().UserParActual[0].Value, QVariant(0.0));
}

TEST_F(UserValueWindowTest, AnEditInTheUpperGridIsStoredWhenTheLowerGridTakesTheFocus)
{
    UserValueFrm& frm = open();
    clickAt(frm, 0, -1, frm.ReWriteBtn(0));
    clickAt(frm, 1, -1, frm.Actualbtn(0));
    frm.ValGrid(0)->setCurrentCell(0, 2);
    typeOn(frm, 0, "mm");
    frm.ValGrid(1)->setFocus();
    // Qt sends focus events only in an active window, and this test does not wait for one. They
    // are therefore sent by hand, in the order a mouse click causes them: out of the editor, then
    // into the other grid.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(frm.ValTxt(), &out);
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(frm.ValGrid(1), &in);
    EXPECT_EQ(model().UserParReWrite[0].Unit, "mm");
    EXPECT_EQ(cell(frm, 0, 0, 2), "mm");
    EXPECT_TRUE(frm.ValTxt()->isHidden());
    // The unit went to the grid in which the edit began, although the other one had the focus when
    // it was stored.
    EXPECT_EQ(model().UserParActual[0].Unit, "");
}

TEST_F(UserValueWindowTest, KeysGoToTheGridThatHasTheFocusAndNeverWriteACellOfTheOther)
{
    // The upper grid holds an entry, its current cell on the Format column.
    model().UserParReWrite.renew(1);
    // The twin list is sized along with the values, because the two are paired index by index.
    model().UserParReWriteDevice.renew(1);
    model().UserParReWrite[0] = monitor::NewUserValue();
    model().UserParReWrite[0].Name = QStringLiteral("Vmax");
    UserValueFrm& frm = open();
    QTableWidget* upper = frm.ValGrid(0);
    QTableWidget* lower = frm.ValGrid(1);
    upper->setCurrentCell(0, 7);
    // QTest delivers keys without a target to the widget that has the focus, and there is one only
    // while the window is active. Without this wait the keys would be lost or go elsewhere.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Taken before the first key. A key that went to the upper grid by mistake would start an edit
    // in its current cell, the Format column, and change this row.
    const QStringList upperRow = rowTexts(frm, 0, 0);

    // Keys as the keyboard gives them: to whichever control has the focus.
    const auto keys = [](const QString& text) { QTest::keyClicks(static_cast<QWidget*>(nullptr), text); };
    const auto enter = [] { QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return); };

    QTest::mouseClick(frm.Actualbtn(0), Qt::LeftButton);
    ASSERT_EQ(lower->rowCount(), 1);
    // A cell's position is given in the coordinates of the viewport, so the click has to go there
    // and not to the table around it.
    QTest::mouseClick(lower->viewport(), Qt::LeftButton, {}, lower->visualItemRect(lower->item(0, 2)).center());
    EXPECT_EQ(QApplication::focusWidget(), lower);
    keys(QStringLiteral("u"));
    enter();
    EXPECT_EQ(model().UserParActual[0].Unit, "u");
    // After Enter the current cell has moved from the unit to the index and the focus is back on
    // the lower grid. The digits typed next depend on both: they go straight into the Index column
    // without another click.
    EXPECT_EQ(lower->currentColumn(), 3);
    EXPECT_EQ(QApplication::focusWidget(), lower);
    keys(QStringLiteral("211003"));
    enter();
    EXPECT_EQ(model().UserParActual[0].Index, 0x211003);
    EXPECT_EQ(cell(frm, 1, 0, 3), "211003");
    EXPECT_EQ(lower->currentColumn(), 4);
    EXPECT_EQ(QApplication::focusWidget(), lower);

    // An edit dropped with Escape leaves the focus where it was, too.
    lower->setCurrentCell(0, 0);
    keys(QStringLiteral("x"));
    // Escape while the editor is open ends only the edit. The window stays open, and the following
    // name is typed into the same cell.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), lower);
    keys(QStringLiteral("Temp"));
    enter();
    EXPECT_EQ(model().UserParActual[0].Name, "Temp");

    // The whole upper row is compared and then the stored fields, since a stray edit could change
    // the entry without showing it in the cell, or the other way round.
    EXPECT_EQ(rowTexts(frm, 0, 0), upperRow);
    EXPECT_EQ(model().UserParReWrite[0].Format, "0");
    EXPECT_EQ(model().UserParReWrite[0].Name, "Vmax");
}

TEST_F(UserValueWindowTest, TheChoiceEditorsShowTheirWholeChoiceAtTheDefaultColumnWidths)
{
    for (shell::UserParList* list : {&model().UserParReWrite, &model().UserParActual}) {
        list->renew(1);
        (*list)[0] = monitor::NewUserValue();
    }
    model().UserParReWriteDevice.renew(1);
    UserValueFrm& frm = open();
    // The same checks run twice: with the widths the window opens with, and again after the button
    // has set the defaults.
    for (const char* widths : {"first opening", "Default vis."}) {
        if (std::string(widths) == "Default vis.")
            frm.DefaultVisBtn()->click();
        for (int g = 0; g < 2; ++g)
            for (int column : {4, 5}) {
                const QStringList items = monitor::ChoiceItems(g == 0 ? monitor::UserGrid::ReWrite
                                                                      : monitor::UserGrid::Actual,
                                                               column);
                // k is both the position of the choice in the box and the number stored for it, so
                // writing it into the field makes the entry show items[k].
                for (int k = 0; k < items.size(); ++k) {
                    SCOPED_TRACE(std::string(widths) + ", grid " + std::to_string(g) + ": "
                                 + items[k].toStdString());
                    shell::UserPar& entry = (g == 0 ? model().UserParReWrite : model().UserParActual)[0];
                    (column == 4 ? entry.Type : entry.Safety) = k;
                    // The field was changed behind the window's back, so the grid has to be filled
                    // again before the edit takes its text from the cell.
                    frm.Refresh_Form();
                    frm.ValGrid(g)->setCurrentCell(0, column);
                    frm.ValGridBeginEdit(g);
                    shell::ChoiceComboBox* box = frm.ValCbo();
                    ASSERT_FALSE(box->isHidden());
                    ASSERT_EQ(box->currentText(), items[k]);
                    // Where the box draws its text, beside the arrow and inside its frame.
                    QStyleOptionComboBox option;
                    // The same style option the box would paint itself with. It needs the box's
                    // real rectangle and frame, because the style works out from them how much
                    // room is left beside the arrow.
                    option.initFrom(box);
                    option.rect = box->rect();
                    option.currentText = box->currentText();
                    option.frame = box->hasFrame();
                    option.subControls = QStyle::SC_All;
                    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                     QStyle::SC_ComboBoxEditField, box);
                    // The text must fit as a whole into the part of the box that shows it; the box
                    // as such being wide enough would not be sufficient.
                    EXPECT_GE(field.width(), box->fontMetrics().horizontalAdvance(items[k]));
                    EXPECT_GE(field.height(), box->fontMetrics().height());
                    frm.ValGrid(g)->setFocus();
                }
            }
    }
}

TEST_F(UserValueWindowTest, LayoutIsKeptInTheSettingsFromClosingToTheNextOpening)
{
    using shell::pixelsToTwips;
    using shell::twipsToPixels;
    // A reference to the live settings, which closing the window writes to. The copy taken below
    // keeps the original numbers for comparison.
    shell::UserValueFormLayout& layout = shared().Settings.UserValueFrmLayout;
    layout.Width = 9000;
    layout.Height = 6000;
    layout.State = 0;
    // Sixteen different widths, eight for each grid with the upper one first, so that a width
    // applied to the wrong column is noticed. Element 10 is column 2 of the lower grid: 1 * 8 + 2.
    for (int k = 0; k < 16; ++k)
        layout.ColWidth[k] = 600 + 75 * k;
    layout.ColWidth[3] = 0;    // dragged shut: opens at its default width
    layout.ColWidth[12] = 0;
    const shell::UserValueFormLayout stored = layout;

    UserValueFrm& frm = open();
    QMdiSubWindow* sub = frameOf(frm);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->size(), QSize(twipsToPixels(9000), twipsToPixels(6000)));
    EXPECT_EQ(sub->pos(), QPoint(0, 0));
    for (int g = 0; g < 2; ++g)
        for (int c = 0; c < 8; ++c) {
            const int k = g * 8 + c;
            // A stored width of 0 would open a column the user cannot see or easily get hold of,
            // so those two are expected at the default width instead.
            if (stored.ColWidth[k] == 0)
                EXPECT_EQ(frm.ValGrid(g)->columnWidth(c), defaultWidth(frm, g, c)) << k;
            else
                EXPECT_EQ(frm.ValGrid(g)->columnWidth(c), twipsToPixels(stored.ColWidth[k])) << k;
        }

    // The user widens a column, enlarges and maximises the window, closes it.
    frm.ValGrid(1)->setColumnWidth(2, 90);
    // Resized before it is maximised, because the settings must keep this normal size and not the
    // size of the maximised frame.
    sub->resize(700, 500);
    sub->showMaximized();
    sub->close();
    EXPECT_FALSE(frm.Active());
    // State 2 stands for maximised; the window was opened with 0, its normal state.
    EXPECT_EQ(layout.State, 2);
    EXPECT_EQ(layout.Width, pixelsToTwips(700));
    EXPECT_EQ(layout.Height, pixelsToTwips(500));
    EXPECT_EQ(layout.ColWidth[10], pixelsToTwips(90));
    EXPECT_EQ(frm.ValGrid(0)->columnWidth(3), defaultWidth(frm, 0, 3));
    // A column still at its design width is stored as the design's twips, without going through
    // pixels, where rounding could change the number a little at each closing. Only a column
    // widened for its header or choices is converted back from pixels.
    EXPECT_EQ(layout.ColWidth[3], twipsToPixels(monitor::kDefaultColumnWidths[3]) == defaultWidth(frm, 0, 3)
                                      ? monitor::kDefaultColumnWidths[3]
                                      : pixelsToTwips(defaultWidth(frm, 0, 3)));
    // Untouched columns come back with exactly the twips they were opened with.
    EXPECT_EQ(layout.ColWidth[0], stored.ColWidth[0]);
    EXPECT_EQ(layout.ColWidth[15], stored.ColWidth[15]);

    // Through the settings file and back.
    const shell::UserValueFormLayout closed = layout;
    ASSERT_TRUE(shell::WriteSettings(nullptr));
    // Wiped between writing and reading, so the values compared below can only have come out of
    // the settings file.
    layout = {};
    shell::ReadSettings();
    EXPECT_EQ(layout.Width, closed.Width);
    EXPECT_EQ(layout.Height, closed.Height);
    EXPECT_EQ(layout.State, closed.State);
    EXPECT_EQ(layout.ColWidth, closed.ColWidth);

    // The next opening restores it, maximised (the View menu's toggle then
    // brings it to normal size; opened from elsewhere it stays maximised).
    window->ShowForm(FormId::UserValueFrm, true);
    EXPECT_TRUE(frm.Active());
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_EQ(frm.ValGrid(1)->columnWidth(2), 90);
    // Leaving the maximised state must bring back the size saved as the normal one.
    sub->showNormal();
    EXPECT_EQ(sub->size(), QSize(700, 500));
}

TEST_F(UserValueWindowTest, DefaultVisualisationAndTheLayoutOfTheControls)
{
    UserValueFrm& frm = open();
    QMdiSubWindow* sub = frameOf(frm);
    ASSERT_NE(sub, nullptr);
    // A column almost dragged shut shows that the button really resets the widths and does not
    // just keep those that are already right.
    frm.ValGrid(0)->setColumnWidth(0, 3);
    frm.DefaultVisBtn()->click();
    EXPECT_EQ(sub->size(), QSize(shell::twipsToPixels(11000), shell::twipsToPixels(5000)));
    for (int g = 0; g < 2; ++g)
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(frm.ValGrid(g)->columnWidth(c), defaultWidth(frm, g, c)) << g << " " << c;

    // The grids share the height, the buttons stand right of them, nothing leaves the window.
    const QRect inner = frm.rect();
    const QRect upper = frm.ValGrid(0)->geometry();
    const QRect lower = frm.ValGrid(1)->geometry();
    EXPECT_LT(upper.bottom(), lower.top());
    EXPECT_EQ(upper.size(), lower.size());
    // The element type is spelled out because grids, buttons and label are of different classes,
    // and the compiler could not agree on a common one by itself.
    for (QWidget* w : std::initializer_list<QWidget*>{frm.ValGrid(0), frm.ValGrid(1), frm.ReWriteBtn(0),
                                                     frm.ReWriteBtn(1), frm.Actualbtn(0), frm.Actualbtn(1),
                                                     frm.DefaultVisBtn(), frm.Whatthishelpbtn(), frm.xLbl(1)}) {
        EXPECT_TRUE(inner.contains(w->geometry())) << w->objectName().toStdString();
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            // The & in a caption marks the shortcut letter and takes no room on the button, so it
            // is removed before measuring. The margin of 8 pixels leaves space for the button's
            // edge.
            const int caption = b->fontMetrics().horizontalAdvance(QString(b->text()).remove(u'&'));
            EXPECT_GE(b->width(), caption + 8) << "caption fits: " << b->objectName().toStdString();
        }
    }
    for (QPushButton* b : {frm.ReWriteBtn(0), frm.ReWriteBtn(1), frm.DefaultVisBtn()})
        EXPECT_GT(b->geometry().left(), upper.right()) << b->objectName().toStdString();
    // The lower buttons start beneath the upper pair, so each pair stands beside its own grid.
    EXPECT_GT(frm.Actualbtn(0)->geometry().top(), frm.ReWriteBtn(1)->geometry().bottom());
    EXPECT_FALSE(frm.ReWriteBtn(1)->geometry().intersects(frm.ReWriteBtn(0)->geometry()));
    EXPECT_FALSE(frm.Whatthishelpbtn()->geometry().intersects(frm.DefaultVisBtn()->geometry()));
}

TEST_F(UserValueWindowTest, ClosedWithEscapeItReopensFromTheViewMenuAtItsSizeAndTheMenuTogglesIt)
{
    UserValueFrm& frm = open();
    QMdiSubWindow* sub = frameOf(frm);
    ASSERT_NE(sub, nullptr);
    // A size unlike the one from SetUp, so that the reopened window cannot pass by falling back to
    // it.
    sub->resize(510, 345);
    press(frm.ValGrid(0), Qt::Key_Escape);
    EXPECT_FALSE(frm.Active());
    EXPECT_FALSE(sub->isVisible());
    EXPECT_EQ(shared().Settings.UserValueFrmLayout.Width, shell::pixelsToTwips(510));
    EXPECT_EQ(shared().Settings.UserValueFrmLayout.Height, shell::pixelsToTwips(345));

    open();
    // The same frame is shown again, not a new one: the pointer taken before the closing still
    // serves, and its size is unchanged.
    EXPECT_TRUE(sub->isVisible());
    EXPECT_EQ(sub->size(), QSize(510, 345));
    EXPECT_TRUE(frm.HasFocus);
    // On an open window the same menu entry minimises it and takes the focus mark away. The next
    // trigger restores it at its former size.
    window->menuEntry(shell::MenuUserValues)->trigger();
    EXPECT_TRUE(sub->isMinimized());
    EXPECT_FALSE(frm.HasFocus);
    window->menuEntry(shell::MenuUserValues)->trigger();
    EXPECT_FALSE(sub->isMinimized());
    EXPECT_TRUE(frm.isVisible());
    EXPECT_EQ(sub->size(), QSize(510, 345));
}

TEST_F(UserValueWindowTest, ClosingTheMainWindowKeepsTheLayoutsOfItsOpenWindowsForTheSettings)
{
    // The error window, a window of its own over the main window: resized, a column widened, maximised.
    window->menuEntry(QStringLiteral("SDOErrors"))->trigger();
    auto* errors = dynamic_cast<monitor::ErrorFrm*>(window->form(FormId::ErrorFrm));
    ASSERT_NE(errors, nullptr);
    // Asserted before use, because the window is resized and maximised below and is expected to be
    // open at that point.
    ASSERT_TRUE(errors->Active());
    errors->resize(620, 300);
    errors->ErrGrd()->setColumnWidth(4, 210);
    // As with the other window, the sizes were set first: the maximised state and the normal size
    // are stored side by side.
    errors->showMaximized();

    UserValueFrm& frm = open();
    QMdiSubWindow* sub = frameOf(frm);
    ASSERT_NE(sub, nullptr);
    sub->resize(540, 360);
    frm.ValGrid(0)->setColumnWidth(0, 150);
    // The workspace is marked as unchanged before the main window is asked to close; close()
    // returns true only if the closing was accepted.
    shared().WorkspaceChanged = false;
    EXPECT_TRUE(window->close());
    // Neither window was closed on its own. Both have to be closed along with the main window, and
    // their layouts must be in the settings by then.
    EXPECT_FALSE(frm.Active());
    EXPECT_FALSE(errors->Active());
    const shell::UserValueFormLayout& layout = shared().Settings.UserValueFrmLayout;
    EXPECT_EQ(layout.Width, shell::pixelsToTwips(540));
    EXPECT_EQ(layout.Height, shell::pixelsToTwips(360));
    EXPECT_EQ(layout.ColWidth[0], shell::pixelsToTwips(150));
    const shell::ErrorFormLayout& errorLayout = shared().Settings.ErrorFrmLayout;
    EXPECT_EQ(errorLayout.State, 2);
    EXPECT_EQ(errorLayout.Width, shell::pixelsToTwips(620));
    EXPECT_EQ(errorLayout.Height, shell::pixelsToTwips(300));
    EXPECT_EQ(errorLayout.ColWidth[4], shell::pixelsToTwips(210));
}

TEST_F(UserValueWindowTest, TheActualGridShowsThePolledValuesOrTheErrorOfTheirLastRead)
{
    struct Case {
        const char* what;
        QVariant value;
        std::int32_t type;
        double factor;
        const char* format;
        std::int32_t lastResult;
        const char* shown;
    };
    // A result other than 0 wins over the value and is shown as eight hex digits, so 10 becomes
    // 0000000A and -1 becomes FFFFFFFF. This holds for a text entry too, as the third row shows.
    // With result 0 a number is multiplied by its factor before the format, -7 * 0.5 giving
    // "-3.50", while a text ignores both.
    const Case cases[] = {
        {"a time-out", 1234, 0, 0.1, "0.0", 10, "Err: 0000000Ah"},
        {"an abort code", 1234, 0, 0.1, "0.0", static_cast<std::int32_t>(0x06090011u), "Err: 06090011h"},
        {"a negative result", 5, 1, 1.0, "", -1, "Err: FFFFFFFFh"},
        {"a text value, unchanged", QStringLiteral("VOK 0.1"), 1, 0.1, "0.0", 0, "VOK 0.1"},
        {"scaled and formatted", 1234, 0, 0.1, "0.0", 0, "123.4"},
        {"negative, two decimals", -7, 0, 0.5, "0.00", 0, "-3.50"},
        {"no pattern", 3, 0, 0.5, "", 0, "1.5"},
    };
    shell::UserParList& actual = model().UserParActual;
    actual.renew(static_cast<int>(std::size(cases)));
    for (int i = 0; i < actual.count(); ++i) {
        const Case& c = cases[i];
        // The values stand in the order name, value, unit, key, type, safety, factor, format, last
        // result. The distinct names and keys make it visible if a row is filled from another
        // entry.
        actual[i] = {QStringLiteral("v%1").arg(i), c.value, QString(), 0x210001 + i, c.type, 0, c.factor,
                     QString::fromLatin1(c.format), c.lastResult};
    }
    UserValueFrm& frm = open();
    shared().Online = true;
    // Runs one tick of the main window's monitor by hand, so the test does not have to wait for a
    // timer.
    window->RefreshMonitor();
    for (int i = 0; i < actual.count(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(cell(frm, 1, i, 1), QString::fromLatin1(cases[i].shown));
        EXPECT_EQ(cell(frm, 1, i, 0), QStringLiteral("v%1").arg(i)) << "only the Value column is written";
    }
    EXPECT_EQ(frm.ValGrid(1)->rowCount(), actual.count()) << "the spare has no row";

    // Every tick writes what the poll read last, changed or not.
    actual[0].LastResult = 0;
    // Three changes are tried at once: the cleared error lets row 0 show its value again, 99 * 0.1
    // gives "9.9" in row 4, and the text put into row 5 must be overwritten although its entry did
    // not change.
    actual[4].Value = 99;
    frm.ValGrid(1)->item(5, 1)->setText(QStringLiteral("stale"));
    window->RefreshMonitor();
    EXPECT_EQ(cell(frm, 1, 0, 1), QStringLiteral("123.4"));
    EXPECT_EQ(cell(frm, 1, 4, 1), QStringLiteral("9.9"));
    EXPECT_EQ(cell(frm, 1, 5, 1), QStringLiteral("-3.50"));

    // Offline the cells are left alone.
    shared().Online = false;
    // The first refresh takes up the offline state; the text written after it must then survive
    // the second one.
    window->RefreshMonitor();
    frm.ValGrid(1)->item(4, 1)->setText(QStringLiteral("kept"));
    window->RefreshMonitor();
    EXPECT_EQ(cell(frm, 1, 4, 1), QStringLiteral("kept"));
}

TEST_F(UserValueWindowTest, TheReadWriteableGridIsColouredWhileAValueWithAKeyDiffersAndWrittenOnlyOnAChange)
{
    shell::UserParList& values = model().UserParReWrite;
    values.renew(3);
    for (int i = 0; i < values.count(); ++i)
        values[i] = {QStringLiteral("v%1").arg(i), 10 * i, QString(), 0x210001 + i, 0, 0, 1.0, QString(), 0};
    // An entry with key 0 belongs to no object, so it must not count when the values are compared
    // with the device.
    values[2].Index = 0;
    shell::UserParList& device = model().UserParReWriteDevice;
    // Starts as an exact copy, including the entry without a key, so that each case below differs
    // in the one value it sets.
    device = values;
    UserValueFrm& frm = open();
    // Each palette change is one write of a grid's colour.
    EventCount writes(frm.ValGrid(0), QEvent::PaletteChange);
    // The lower grid is watched through the whole test and its count is never reset, so a single
    // write at any point would show at the end.
    EventCount actualWrites(frm.ValGrid(1), QEvent::PaletteChange);

    struct Case {
        const char* what;
        bool online;
        int differing;   // entry whose device value differs, -1: none
        shell::ColorCode color;
        int written;
    };
    // The order matters, because the number of writes depends on the colour left by the row
    // before. "the same again" expects 0 only since the grid is already coloured, and the entry
    // without a key expects 1 because the colour has to be taken away again. Offline the grid goes
    // back to the normal background even though a value differs, once.
    const Case cases[] = {
        {"equal, never painted", true, -1, shell::WindowBackgroundColor, 0},
        {"a value with a key differs", true, 1, shell::DiffColor, 1},
        {"the same again", true, 1, shell::DiffColor, 0},
        {"only an entry without a key differs", true, 2, shell::WindowBackgroundColor, 1},
        {"the first entry differs", true, 0, shell::DiffColor, 1},
        {"offline", false, 0, shell::WindowBackgroundColor, 1},
        {"still offline", false, 0, shell::WindowBackgroundColor, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restored in full for each case, which removes the difference made by the one before.
        device = values;
        if (c.differing >= 0)
            device[c.differing].Value = -1;
        shared().Online = c.online;
        // Reset just before the tick, so the count covers this one refresh and nothing that
        // happened earlier.
        writes.count = 0;
        window->RefreshMonitor();
        EXPECT_EQ(shell::BackgroundCode(*frm.ValGrid(0)), c.color);
        EXPECT_EQ(writes.count, c.written);
    }
    EXPECT_EQ(actualWrites.count, 0) << "the actual grid is never coloured";
}

} // namespace
} // namespace korvane::test
