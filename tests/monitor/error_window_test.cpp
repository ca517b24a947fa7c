// The SDO error window: the texts of a row, the rows kept in step with the
// error list (numbering, wrap, clear, several entries at once), the window's
// layout from the settings, its option box and Clear, and the direct error
// message through a real failed read on the simulated chain.
#include "main_window_chain_fixture.h"
#include "shell_fixture.h"

#include "comm/sdo_error_list.h"
#include "comm/single_object.h"
#include "comm/windows/transfer_status_window.h"
#include "comm/windows/transfer_window.h"
#include "monitor/error_window_layout.h"
#include "monitor/sdo_error_grid.h"
#include "monitor/sdo_error_rows.h"
#include "monitor/windows/error_window.h"
#include "monitor/windows/monitor_install.h"
#include "shell/core/day_values.h"
#include "shell/core/option_flags.h"
#include "shell/core/text_tables.h"
#include "program/program_comm_host.h"
#include "shell/ui/twips.h"
#include "shell/windows/status_panel.h"
#include "support/file_bytes.h"
#include "support/fresh_comm_state.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using comm::SdoErrorEntry;
using shell::shared;
using shell::twipsToPixels;

// The program's SDO error list as the error window reads it.
monitor::SdoErrorListView currentSdoErrorList()
{
    // Called again for each update, so that the grid is handed the list as it stands at that
    // moment.
    return monitor::sdoErrorListOf(comm::commState().SdoErrors, shell::shared().Settings);
}

// The kind selects the wording: 0 is a write, 1 a read, 2 an overflow, 3 an install failure, 4 a
// bit rate failure and -1 a run-time error. The value matters for result code 4, where it is the
// abort code, and for a switch-off, where it is the axis. The error number is used by run-time
// errors.
SdoErrorEntry entry(std::int32_t kind, std::int32_t key, std::int32_t code, std::int32_t value = 0,
                    std::int16_t flag = 0, std::int32_t errNumber = 0)
{
    SdoErrorEntry e;
    e.Kind = kind;
    e.ObjectKey = key;
    e.Code = code;
    e.Value = value;
    e.Flag = flag;
    e.ErrNumber = errNumber;
    e.Date = shell::DayValue(QDate(2026, 3, 7));
    // The time is a fraction of a day: 47109 of 86400 seconds, about 0.545, which the row shows as
    // 13:05:09.
    e.Time = (13 * 3600 + 5 * 60 + 9) / 86400.0;
    return e;
}

TEST(SdoErrorRows, TextsOfOneEntry)
{
    shell::InitErrorTexts();
    struct Case {
        const char* name;
        SdoErrorEntry entry;
        QStringList columns;   // Error Type to Error Description
    };
    // The object key holds the index and, in its last two hex digits, the subindex: 0x201003 is
    // object 2010h, subindex 3. Codes are shown in hex with an h, but a negative one in decimal. A
    // run-time error shows its error number in the code column, so 75 becomes 4Bh, and a dash for
    // the object. Install and bit rate failures put their own text where the object name would be,
    // and an unknown kind leaves it empty but still explains the code.
    const Case cases[] = {
        {"read time-out", entry(1, 0x100000, 10),
         {"Communication", "Read", "100000h", "Device Type", "Ah", "Time out"}},
        {"write abort with a known code", entry(0, 0x201003, 4, 0x06090031),
         {"Communication", "Write", "201003h", "Axis 1: Set Param / MotorType", "4h",
          "Abort SDO msg received: Value of parameter written too high"}},
        {"abort code not in the list", entry(1, 0x100C00, 4, 0x12345678),
         {"Communication", "Read", "100C00h", "Guarding Time", "4h", "Abort SDO msg received: undefined"}},
        {"overflow", entry(2, 0x140102, 4096),
         {"Communication", "Overflow", "140102h", "Receive PDO Parameter 2: Transmission Type", "1000h",
          "Overflow of a value"}},
        {"object without a name", entry(1, 0x200005, 1),
         {"Communication", "Read", "200005h", "Undefined Error", "1h", "Access mode wrong"}},
        {"code 8", entry(1, 0x100000, 8), {"Communication", "Read", "100000h", "Device Type", "8h", "Undefined"}},
        {"code 9", entry(0, 0x100000, 9), {"Communication", "Write", "100000h", "Device Type", "9h", "Undefined"}},
        {"negative code", entry(1, 0x100000, -5), {"Communication", "Read", "100000h", "Device Type", "-5", "Undefined"}},
        {"adapter not installed", entry(3, 0x100000, 2),
         {"Communication", "Install", "100000h", "CAN Adapter not found", "2h", "Could not install CAN-Adapter"}},
        {"no bit rate", entry(4, 0, 1),
         {"Communication", "Baudrate", "0h", "Baudrate failure", "1h", "Could not find a right baudrate"}},
        {"unknown kind", entry(5, 0x100000, 2), {"Communication", "", "100000h", "", "2h", "Toggel bit error"}},
        {"axis not seen off", entry(shell::SdoErrorSwitchOff, 0, 10, 2),
         {"Communication", "Switch-off", "0h", "Axis 2", "Ah",
          "Axis 2 may still be enabled: the switch-off did not reach the module."}},
        {"run-time error", entry(-1, 0, 0, 0, 1, 6), {"Runtime", "", "-", "Overflow", "6h", "Undefined"}},
        {"run-time error of a file", entry(-1, 0, 0, 0, 1, 75),
         {"Runtime", "", "-", "Path/File access error", "4Bh", "Undefined"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The number in the first column comes from the caller, as the entry does not hold one; 17
        // is chosen to differ from the other numbers in the table.
        const QStringList row = monitor::SdoErrorRowTexts(c.entry, 17);
        ASSERT_EQ(row.size(), monitor::kErrorGridColumns);
        EXPECT_EQ(row.first(), "17");
        // The six columns compared here lie between the row number and the date and time, which
        // are the same for all cases.
        EXPECT_EQ(row.mid(1, 6), c.columns);
        EXPECT_EQ(row[7], "07:03:2026");
        EXPECT_EQ(row[8], "13:05:09");
    }
}

// Entries recorded through the communication's own list, each with its own
// result code so that a row shows which entry it is.
class SdoErrorListTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        shell::InitErrorTexts();
        // The communication state is shared by the whole program, so entries left by an earlier
        // test would otherwise be counted in this one.
        resetCommState();
    }
    void TearDown() override { shell::resetNeighbourServices(); }

    // Codes count up from 1 through the whole test, so the nth entry recorded has code n. While
    // the list is neither cleared nor made anew, row number and code agree.
    void record(int count)
    {
        for (int i = 0; i < count; ++i)
            comm::AddSdoError(0x100000, ++lastCode, shell::SdoErrorRead);
    }
    // Writes a code as the grid does, in upper-case hex with an h: 10 becomes "Ah".
    static QString codeColumn(std::int32_t code) { return QString::number(code, 16).toUpper() + "h"; }
    // "number:code" of each row.
    static QStringList shown(const QVector<QStringList>& rows)
    {
        QStringList out;
        for (const QStringList& r : rows)
            out << r[0] + ":" + r[5];
        return out;
    }
    // The rows numbered first to last, showing the entries recorded as number + offset.
    static QStringList expected(int first, int last, int offset = 0)
    {
        QStringList out;
        for (int n = first; n <= last; ++n)
            out << QString::number(n) + ":" + codeColumn(n + offset);
        return out;
    }

    std::int32_t lastCode = 0;
};

TEST_F(SdoErrorListTest, GridFollowsTheListHoweverManyArrive)
{
    comm::CreateSdoErrorList(5);
    struct Step {
        const char* name;
        int recorded;   // before the update
        bool fill;      // the window's load, else an append
        int dropped;
        QStringList rows;   // appended (or filled)
        int rowCount;
    };
    // The list holds five entries. With rows 1 to 4 shown and five more recorded, entries 5 to 9
    // remain, so four rows go and five come. After twelve at once the total is 22: rows 6 to 10
    // go, 18 to 22 come, and 13 to 17 were overwritten before the grid saw them.
    const Step steps[] = {
        {"empty list", 0, true, 0, {}, 0},
        {"three at load", 3, true, 0, expected(1, 3), 3},
        {"opened again, same numbers", 0, true, 0, expected(1, 3), 3},
        {"one more", 1, false, 0, expected(4, 4), 4},
        {"nothing new", 0, false, 0, {}, 4},
        {"five at once: the list wrapped", 5, false, 4, expected(5, 9), 5},
        {"one more drops the oldest", 1, false, 1, expected(10, 10), 5},
        {"twelve at once", 12, false, 5, expected(18, 22), 5},
    };
    monitor::SdoErrorGrid grid;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        record(s.recorded);
        if (s.fill) {
            EXPECT_EQ(shown(grid.fill(currentSdoErrorList())), s.rows);
        } else {
            const monitor::SdoErrorGrid::Update update = grid.appendNew(currentSdoErrorList());
            EXPECT_EQ(update.dropOldest, s.dropped);
            EXPECT_EQ(shown(update.append), s.rows);
        }
        EXPECT_EQ(grid.rowCount(), s.rowCount);
        EXPECT_LE(grid.rowCount(), comm::commState().SdoErrors.SdoErrorCount);
        // The row number goes on counting past the list's size, so here it equals the code
        // recorded last.
        EXPECT_EQ(grid.ErrorRowNumber(), lastCode);
    }

    // Clear: the next entry is number 1 again, and the grid shows only it.
    comm::ClearSdoErrorList();
    // The list and the grid are cleared together; the grid keeps its own row count and numbering,
    // which would otherwise go on from 22.
    grid.clear();
    record(1);
    const monitor::SdoErrorGrid::Update afterClear = grid.appendNew(currentSdoErrorList());
    EXPECT_EQ(afterClear.dropOldest, 0);
    EXPECT_EQ(shown(afterClear.append), QStringList({"1:" + codeColumn(lastCode)}));

    // A list made anew behind the window's back is shown anew.
    record(2);
    // Brings the grid to three rows, which is the number the renewed list must make it drop.
    grid.appendNew(currentSdoErrorList());
    comm::CreateSdoErrorList(5);
    // Taken before recording, so that the entry in the new list has code before + 1 while its row
    // number is 1.
    const int before = lastCode;
    record(1);
    const monitor::SdoErrorGrid::Update renewed = grid.appendNew(currentSdoErrorList());
    EXPECT_EQ(renewed.dropOldest, 3);
    EXPECT_EQ(shown(renewed.append), expected(1, 1, before));
    EXPECT_EQ(grid.rowCount(), 1);
}

TEST(ErrorWindowLayout, ColumnWidthsAndSizeFromTheSettings)
{
    using Widths = monitor::ErrorGridWidths;
    const Widths stored = {510, 1410, 810, 820, 4310, 830, 3010, 1020, 840};
    struct Case {
        const char* name;
        std::array<std::int32_t, 10> columns;
        std::optional<Widths> opened;
    };
    // The settings have ten places and the grid nine columns, so the 0 in the last place does not
    // matter. A zero or negative width among the nine rejects the whole set, so stored and default
    // widths are not mixed.
    const Case cases[] = {
        {"fresh settings", {}, std::nullopt},
        {"all stored", {510, 1410, 810, 820, 4310, 830, 3010, 1020, 840, 0}, stored},
        {"first missing", {0, 1410, 810, 820, 4310, 830, 3010, 1020, 840, 0}, std::nullopt},
        {"last missing", {510, 1410, 810, 820, 4310, 830, 3010, 1020, 0, 0}, std::nullopt},
        {"negative", {510, 1410, 810, -820, 4310, 830, 3010, 1020, 840, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        shell::ErrorFormLayout layout;
        layout.ColWidth = c.columns;
        EXPECT_EQ(monitor::StoredColumnWidths(layout), c.opened) << c.name;
    }

    struct SizeCase {
        std::int32_t width, height;
        QSize opened;
    };
    // A zero or negative width or height makes both fall back to the default of 8175 by 3900, so
    // the 5000 and the 9000 given here are not kept.
    for (const SizeCase& c : {SizeCase{10000, 5000, {10000, 5000}}, SizeCase{0, 5000, {8175, 3900}},
                              SizeCase{9000, -1, {8175, 3900}}}) {
        shell::ErrorFormLayout layout;
        layout.Width = c.width;
        layout.Height = c.height;
        EXPECT_EQ(monitor::OpeningWindowSize(layout), c.opened) << c.width << "x" << c.height;
    }
    // Across, the window is centred: 100 + (1000 - 400) / 2 = 400. Down it is not, as that would
    // give 410; it lies 200 below the main window's top, at 260.
    EXPECT_EQ(monitor::PlaceOverMainWindow({100, 60, 1000, 900}, {400, 200}), QPoint(400, 260));
}

class ErrorWindowTest : public SdoErrorListTest {
protected:
    // Reads the table widget itself in the "number:code" form of expected(), so the tests check
    // what the window shows and not just what SdoErrorGrid returns.
    QStringList gridRows() const
    {
        QStringList out;
        const QTableWidget* grid = window.ErrGrd();
        for (int r = 0; r < grid->rowCount(); ++r)
            out << grid->item(r, 0)->text() + ":" + grid->item(r, 5)->text();
        return out;
    }
    std::vector<int> columnWidths() const
    {
        std::vector<int> widths;
        for (int c = 0; c < monitor::kErrorGridColumns; ++c)
            widths.push_back(window.ErrGrd()->columnWidth(c));
        return widths;
    }
    static std::vector<int> pixels(const monitor::ErrorGridWidths& twips)
    {
        std::vector<int> widths;
        for (int w : twips)
            widths.push_back(twipsToPixels(w));
        return widths;
    }
    // The default widths, which fit the grid's text and the titles.
    std::vector<int> defaultPixels() const
    {
        // Each width is the larger of the default, converted with the grid's own font, and what
        // the header needs for its title. The expected pixels therefore follow the font of the
        // machine the test runs on.
        std::vector<int> widths;
        for (int c = 0; c < monitor::kErrorGridColumns; ++c)
            widths.push_back(std::max(twipsToPixels(monitor::kDefaultErrorGridWidths[static_cast<std::size_t>(c)],
                                                    window.ErrGrd()->fontMetrics()),
                                      window.ErrGrd()->horizontalHeader()->sectionSizeHint(c)));
        return widths;
    }

    // The window gets the shared error list and settings, the same ones the tests change directly
    // between one opening and the next.
    monitor::ErrorFrm window{comm::commState().SdoErrors, shell::shared().Settings};
};

TEST_F(ErrorWindowTest, OpensWithTheStoredLayoutOrTheDefaultWidths)
{
    struct Case {
        const char* name;
        std::array<std::int32_t, 10> columns;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {"fresh settings", {}, defaultPixels()},
        {"one width missing", {600, 0, 900, 900, 900, 900, 900, 900, 900, 0}, defaultPixels()},
        {"all stored", {600, 1500, 900, 1200, 3000, 750, 2400, 1050, 900, 0},
         pixels({600, 1500, 900, 1200, 3000, 750, 2400, 1050, 900})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell::ErrorFormLayout& layout = shared().Settings.ErrorFrmLayout;
        // Closing at the end of the previous pass stored size and widths, so the layout is emptied
        // first; otherwise the next case would start from those.
        layout = {};
        layout.Width = 10000;   // the settings' defaults
        layout.Height = 5000;
        layout.ColWidth = c.columns;
        window.show();
        EXPECT_TRUE(window.Active());
        EXPECT_EQ(columnWidths(), c.widths);
        EXPECT_EQ(window.size(), QSize(twipsToPixels(10000), twipsToPixels(5000))) << "the stored size wins";
        window.close();
        EXPECT_FALSE(window.Active());
    }

    // Closing stores size, state and widths back.
    window.show();
    window.resize(700, 320);
    // Column 4 is changed so that its stored width must come from the grid. Column 0 is left alone
    // and must come back as the 600 of the last case, unchanged by the way through pixels.
    window.ErrGrd()->setColumnWidth(4, 250);
    window.close();
    const shell::ErrorFormLayout& stored = shared().Settings.ErrorFrmLayout;
    EXPECT_EQ(stored.Width, shell::pixelsToTwips(700));
    EXPECT_EQ(stored.Height, shell::pixelsToTwips(320));
    EXPECT_EQ(stored.State, 0);
    EXPECT_EQ(stored.ColWidth[4], shell::pixelsToTwips(250));
    EXPECT_EQ(stored.ColWidth[0], 600);

    // Default Visualisation gives the default size and widths.
    window.show();
    window.DefaultVisualisation()->click();
    // The default size is converted with the grid's font, unlike the stored size above, which is
    // converted without one.
    const QFontMetrics text = window.ErrGrd()->fontMetrics();
    EXPECT_EQ(window.size(), QSize(twipsToPixels(8175, text), twipsToPixels(3900, text)));
    EXPECT_EQ(columnWidths(), defaultPixels());
}

TEST_F(ErrorWindowTest, TheDefaultColumnsHoldTheirTitlesAndTheTextsTheyShow)
{
    // A row of every kind, with the widest texts of the narrow columns.
    comm::CreateSdoErrorList(100);
    comm::AddSdoError(0x210001, 10, shell::SdoErrorRead);
    comm::AddSdoError(0x140102, 4096, shell::SdoErrorOverflow);
    comm::AddSdoError(0, 1, shell::SdoErrorBaudrate);
    comm::AddSdoError(0x100000, 2, shell::SdoErrorInstall);
    comm::AddSdoError(0, 0, -1, 1, 0, 75);
    window.show();
    // Without rows and texts the width checks below would pass with nothing to measure, so the
    // test stops here if they are missing.
    ASSERT_EQ(window.ErrGrd()->rowCount(), 5);
    ASSERT_EQ(window.ErrGrd()->item(0, 1)->text(), "Communication");

    const QHeaderView* header = window.ErrGrd()->horizontalHeader();
    // sizeHintForColumn() is public in QAbstractItemView but protected in QTableView. The call
    // through the base pointer still reaches the table's own version.
    const QAbstractItemView* rows = window.ErrGrd();
    for (int c = 0; c < monitor::kErrorGridColumns; ++c) {
        SCOPED_TRACE(header->model()->headerData(c, Qt::Horizontal).toString().toStdString());
        EXPECT_GE(window.ErrGrd()->columnWidth(c), header->sectionSizeHint(c)) << "the title";
        // The object names and the error texts are free texts; their tool tips show them whole.
        if (c != 4 && c != 6) {
            EXPECT_GE(window.ErrGrd()->columnWidth(c), rows->sizeHintForColumn(c)) << "the rows";
        }
    }
}

TEST_F(ErrorWindowTest, RowsClearAndRenumberingAfterFiveAtOnce)
{
    comm::CreateSdoErrorList(5);
    record(3);
    // The flag is set by hand, so that finding it false after show() is the work of the opening.
    comm::commState().SdoErrors.SdoErrorListChanged = true;
    window.show();
    EXPECT_EQ(gridRows(), expected(1, 3));
    EXPECT_EQ(window.ErrorNum()->text(), "3");
    EXPECT_EQ(window.ErrGrd()->currentRow(), 2) << "the newest row is selected";
    EXPECT_FALSE(comm::commState().SdoErrors.SdoErrorListChanged) << "opening marks the list seen";
    const QStringList firstRow = {"1", "Communication", "Read", "100000h", "Device Type", "1h", "Access mode wrong"};
    for (int c = 0; c < firstRow.size(); ++c)
        EXPECT_EQ(window.ErrGrd()->item(0, c)->text(), firstRow[c]) << c;
    EXPECT_EQ(window.ErrGrd()->horizontalHeaderItem(6)->text(), "Error Description");

    // Five entries arrive before the window hears of them: one update shows
    // them all, numbered on, and the list's wrap drops the oldest rows.
    record(5);
    window.AddErrorToErrGrd();
    // Eight entries have been recorded and the list holds five, so rows 4 to 8 remain; row 8, the
    // newest, is at index 4 and gets selected.
    EXPECT_EQ(gridRows(), expected(4, 8));
    EXPECT_EQ(window.ErrorNum()->text(), "5");
    EXPECT_EQ(window.ErrGrd()->currentRow(), 4);
    record(1);
    window.AddErrorToErrGrd();
    EXPECT_EQ(gridRows(), expected(5, 9));

    // Clear: counters reset, entries and the red marker kept, next row is 1.
    const std::int32_t oldestCode = comm::commState().SdoErrors.SdoErrorList[0].Code;
    // Set again before the click, because opening the window reset it and the check below is that
    // Clear leaves it as it was.
    comm::commState().SdoErrors.SdoErrorListChanged = true;
    window.ClearBtn()->click();
    EXPECT_EQ(window.ErrGrd()->rowCount(), 0);
    EXPECT_EQ(window.ErrorNum()->text(), "0");
    EXPECT_EQ(comm::commState().SdoErrors.SdoErrorCount, 0);
    EXPECT_EQ(comm::commState().SdoErrors.SdoErrorWriteIndex, 0);
    EXPECT_EQ(comm::commState().SdoErrors.SdoErrorList[0].Code, oldestCode);
    EXPECT_TRUE(comm::commState().SdoErrors.SdoErrorListChanged);
    record(1);
    window.AddErrorToErrGrd();
    // This is the tenth entry recorded in the test, so the row reads "1:Ah": numbering starts
    // afresh while the code shows that it is the new entry and not one kept from before the clear.
    EXPECT_EQ(gridRows(), QStringList({"1:" + codeColumn(lastCode)}));

    // Reopened without new entries: the same numbers; an empty list: header only.
    window.close();
    EXPECT_FALSE(comm::commState().SdoErrors.SdoErrorListChanged) << "closing marks the list seen";
    window.show();
    EXPECT_EQ(gridRows(), QStringList({"1:" + codeColumn(lastCode)}));
    // Clearing, closing and opening again must not bring back the entries that are still stored;
    // the counters decide what is listed.
    window.ClearBtn()->click();
    window.close();
    window.show();
    EXPECT_EQ(window.ErrGrd()->rowCount(), 0);
    EXPECT_EQ(window.ErrGrd()->columnCount(), monitor::kErrorGridColumns);
    EXPECT_EQ(window.ErrorNum()->text(), "0");
}

TEST_F(ErrorWindowTest, OptionBoxFollowsAndSwitchesOnlyTheDirectMessageBit)
{
    // A reference to the shared settings, so assigning it changes what the window reads when it
    // opens, and a click in the window shows up here.
    std::int32_t& flags = shared().Settings.OptionMasks.OptionFlags;
    // The start values include all bits set and no bits set, so a click that touched a
    // neighbouring bit in either direction would be noticed. Two clicks must give back the start
    // value.
    for (const std::int32_t start : {0x10 | 0x41, 0x41, -1, 0}) {
        SCOPED_TRACE(start);
        flags = start;
        window.show();
        const bool on = (start & shell::OptionDirectErrorMessage) != 0;
        EXPECT_EQ(window.ErrOnChk()->isChecked(), on);
        EXPECT_EQ(flags, start) << "showing the box changes no bit";
        window.ErrOnChk()->click();
        EXPECT_EQ(flags, on ? start & ~shell::OptionDirectErrorMessage : start | shell::OptionDirectErrorMessage);
        window.ErrOnChk()->click();
        EXPECT_EQ(flags, start);
        window.close();
    }
}

TEST_F(ErrorWindowTest, OkAndEscClose)
{
    window.show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Esc goes to the grid, which takes up the keys while the user works in the rows; the window
    // must close all the same.
    QApplication::sendEvent(window.ErrGrd(), &esc);
    EXPECT_FALSE(window.Active());
    EXPECT_FALSE(window.isVisible());
    window.show();
    ASSERT_TRUE(window.Active());
    window.findChild<QPushButton*>("OkBtn")->click();
    EXPECT_FALSE(window.Active());
    EXPECT_FALSE(window.isVisible());
}

// The program's communication host on the chain's clock: the failures reach
// the main window and the error window as in the running program.
class ProgramChainHost final : public ChainHost {
public:
    void errorListFlagged() override { program.errorListFlagged(); }
    void errorListSeen() override { program.errorListSeen(); }
    void showError(const SdoErrorEntry& entry) override { program.showError(entry); }

    korvane::program::ProgramCommHost program;
};

class DirectErrorMessageTest : public MainWindowChainTest {
protected:
    void SetUp() override
    {
        MainWindowChainTest::SetUp();
        shell::InitErrorTexts();
        // The factories must be in place before a failure occurs, since the error window is made
        // through them when it is first needed.
        monitor::installMonitorWindows(shell::model(), shell::shared(), comm::commState().SdoErrors);
    }
    void TearDown() override
    {
        MainWindowChainTest::TearDown();
        // The factories are registered outside the fixture and would outlast it; empty ones take
        // the place of those installed in SetUp.
        shell::installFormFactory(shell::FormId::ErrorFrm, {});
        shell::installFormFactory(shell::FormId::CANErrorFrm, {});
    }
    // Gives null as long as the error window has not been made, which the tests use to show that
    // no failure has opened it yet.
    monitor::ErrorFrm* errorWindow() const { return dynamic_cast<monitor::ErrorFrm*>(window->form(shell::FormId::ErrorFrm)); }
    QString errorsPanel() const { return window->panel("Errors")->picture(); }
    // Returns the result code of the read, which is not 0 on failure. The value read is of no
    // interest and is dropped.
    static std::int32_t failedRead(std::int32_t key = StoreEdsKey)
    {
        std::int32_t value = 0;
        return comm::ReadObject(key, value);
    }
    // Needs the error window to exist, so the tests first check that errorWindow() is not null.
    QStringList numbers() const
    {
        QStringList out;
        for (int r = 0; r < errorWindow()->ErrGrd()->rowCount(); ++r)
            out << errorWindow()->ErrGrd()->item(r, 0)->text();
        return out;
    }

    // Named by the program, absent from the simulated module.
    static constexpr std::int32_t StoreEdsKey = 0x102100;
    static constexpr std::int32_t StorageFormatKey = 0x102200;
    ProgramChainHost programHost;
};

TEST_F(DirectErrorMessageTest, FailedReadsOpenTheWindowThenAppendTheirRows)
{
    connect();
    programHost.attach(chain.get());
    // The host is installed after connect(), so that the failures provoked below go through the
    // program's own handling to the panel and the window.
    comm::installHost(&programHost);
    std::int32_t& flags = shared().Settings.OptionMasks.OptionFlags;
    flags |= shell::OptionDirectErrorMessage;
    ASSERT_EQ(errorWindow(), nullptr);

    // The first failure opens the window, which lists the whole list.
    EXPECT_NE(failedRead(), 0);
    ASSERT_NE(errorWindow(), nullptr);
    // This reference is used again after close() and after the reopening: closing hides the form
    // but does not destroy it, and the same object is shown again.
    monitor::ErrorFrm& errors = *errorWindow();
    EXPECT_TRUE(errors.Active());
    EXPECT_TRUE(errors.isVisible());
    ASSERT_EQ(errors.ErrGrd()->rowCount(), 1);
    const QStringList row = {"1", "Communication", "Read", "102100h", "Store EDS", "4h"};
    for (int c = 0; c < row.size(); ++c)
        EXPECT_EQ(errors.ErrGrd()->item(0, c)->text(), row[c]) << c;
    // Just the beginning is compared, since the rest of the text depends on the abort code the
    // simulated module answers with.
    EXPECT_TRUE(errors.ErrGrd()->item(0, 6)->text().startsWith("Abort SDO msg received: "));
    EXPECT_EQ(errorsPanel(), "GreenPoint") << "opening the window marks the list seen";

    // While it is open each failure appends its row.
    EXPECT_NE(failedRead(), 0);
    EXPECT_EQ(numbers(), QStringList({"1", "2"}));
    EXPECT_EQ(errors.ErrorNum()->text(), "2");
    // An open window does not mark later failures as seen; the panel stays red until the window is
    // closed.
    EXPECT_EQ(errorsPanel(), "RedPoint");

    // Without the option a failure only goes into the list; the next one with
    // the option brings the grid up to date with both.
    flags &= ~shell::OptionDirectErrorMessage;
    EXPECT_NE(failedRead(), 0);
    EXPECT_EQ(numbers(), QStringList({"1", "2"}));
    flags |= shell::OptionDirectErrorMessage;
    // This one failure brings two rows, 3 for the one recorded without the option and 4 for
    // itself, because the update takes in whatever the grid has not shown yet.
    EXPECT_NE(failedRead(), 0);
    EXPECT_EQ(numbers(), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(comm::commState().SdoErrors.SdoErrorCount, 4);

    errors.close();
    EXPECT_EQ(errorsPanel(), "GreenPoint");
    EXPECT_FALSE(errors.Active());
    // Closed: the next failure opens it again with every entry.
    EXPECT_NE(failedRead(StorageFormatKey), 0);
    EXPECT_TRUE(errors.Active());
    EXPECT_EQ(numbers(), QStringList({"1", "2", "3", "4", "5"}));
}

// A failure that repeats, as the poll's device-type read does while nothing
// answers at the rate chosen: once the user closed the window with Ok, the
// failures it listed then do not open it again, while the list goes on
// counting them; another failure opens it with every entry.
TEST_F(DirectErrorMessageTest, AFailureListedWhenTheUserClosedTheWindowDoesNotReopenIt)
{
    connect();
    programHost.attach(chain.get());
    comm::installHost(&programHost);
    shared().Settings.OptionMasks.OptionFlags |= shell::OptionDirectErrorMessage;
    // The ASSERT inside leaves only the lambda, not the test, so the step after it still runs when
    // the window has stayed open.
    auto closeWithOk = [this] {
        errorWindow()->findChild<QPushButton*>("OkBtn")->click();
        ASSERT_FALSE(errorWindow()->isVisible());
    };
    auto failedWrite = [](std::int32_t key) { return comm::WriteObject(key, 1.0); };

    EXPECT_NE(failedRead(), 0);
    ASSERT_NE(errorWindow(), nullptr);
    monitor::ErrorFrm& errors = *errorWindow();
    ASSERT_TRUE(errors.isVisible());
    closeWithOk();

    struct Step {
        const char* name;
        std::function<std::int32_t()> fail;
        bool opens;
        int count;   // entries the list holds afterwards
    };
    // A failure is known again by its object and its kind. The read of the second object opens the
    // window with four rows, and after that Ok both reads stay silent. The last step uses the
    // first object again but writes it, which counts as new and opens the window with seven rows.
    const Step steps[] = {
        {"the same read again", [&] { return failedRead(); }, false, 2},
        {"and again", [&] { return failedRead(); }, false, 3},
        {"a read of another object", [&] { return failedRead(StorageFormatKey); }, true, 4},
        {"that read again after Ok", [&] { return failedRead(StorageFormatKey); }, false, 5},
        {"the first read, listed at that Ok too", [&] { return failedRead(); }, false, 6},
        {"a write to the first read's object", [&] { return failedWrite(StoreEdsKey); }, true, 7},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_NE(step.fail(), 0);
        EXPECT_EQ(errors.isVisible(), step.opens);
        EXPECT_EQ(errors.Active(), step.opens);
        EXPECT_EQ(comm::commState().SdoErrors.SdoErrorCount, step.count);
        if (step.opens) {
            EXPECT_EQ(errors.ErrorNum()->text(), QString::number(step.count));
            EXPECT_EQ(numbers().size(), step.count) << "opened with every entry";
            // Closing here puts the failures listed so far among the known ones, which the
            // following steps rely on.
            closeWithOk();
        } else {
            EXPECT_EQ(errorsPanel(), "RedPoint") << "the panel still marks the failure";
        }
    }
}

// A file write that fails inside the project transfer's modal window: the
// error window opens once the transfer window has closed, listing the
// failure, not over the transfer window where it could not be closed.
TEST_F(DirectErrorMessageTest, AFailureUnderAModalWindowOpensTheWindowOnceItCloses)
{
    connect();
    programHost.attach(chain.get());
    comm::installHost(&programHost);
    shared().Settings.OptionMasks.OptionFlags |= shell::OptionDirectErrorMessage;
    QTemporaryDir project;
    // The project names a single application file, so the transfer makes one entry in its file
    // list, and one write is there to fail.
    writeBytes(project.filePath(QStringLiteral("p.prj")), "[ApplicationFiles]\r\n1=a.bin\r\n");
    writeBytes(project.filePath(QStringLiteral("a.bin")), QByteArray(100, 'a'));
    comm::commState().TransferFrm.ProjectPath = project.filePath(QStringLiteral("p.prj"));
    // The simulated module aborts access to object 1F50h, subindex 1, so the transfer itself fails
    // without a fault in the files.
    setFault(0x1F50, 1, {sim::vok::SdoFault::Kind::Abort, std::chrono::milliseconds(0), 0x08000022});
    comm::TransferFrm transfer;

    // Starts as true so that the check further down fails if the dialog is never answered and the
    // lambda does not run.
    bool openDuringTheTransfer = true;
    QString mark;
    // Prepared before the click on AllBtn, because that click opens the modal window and returns
    // only when it has closed.
    script.answerDialog([&](QDialog& d) {
        auto& t = static_cast<comm::TransferStatusFrm&>(d);
        t.StartStopBtn()->click();
        EXPECT_EQ(QApplication::activeModalWidget(), &t);
        // The error window may not have been made at all by now, so the pointer is tested before
        // it is used.
        openDuringTheTransfer = errorWindow() && errorWindow()->isVisible();
        // The text is copied out while the dialog is open; the check follows after it has closed.
        mark = t.FileList()->item(0)->text();
    });
    transfer.AllBtn()->click();
    EXPECT_EQ(mark, QStringLiteral("a.bin                sdo abort msg received"));
    EXPECT_FALSE(openDuringTheTransfer);
    // The failure is in the list before the error window opens: only the showing is put off, not
    // the recording.
    EXPECT_EQ(comm::commState().SdoErrors.SdoErrorCount, 1);

    QApplication::processEvents();   // the wait's turn of the event loop
    ASSERT_NE(errorWindow(), nullptr);
    EXPECT_TRUE(errorWindow()->isVisible());
    EXPECT_EQ(numbers(), QStringList({"1"}));
    // Object 1F50h with subindex 1 gives the key 1F5001h, so the row listed is the failure set up
    // above and not some other one.
    EXPECT_EQ(errorWindow()->ErrGrd()->item(0, 3)->text(), QStringLiteral("1F5001h"));
}

} // namespace
} // namespace korvane::test
