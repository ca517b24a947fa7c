// The communication window's two error histories: the device's error field
// and the emergencies received, their grids, the emergency tab's picture and
// the hand-over of a row to the emergency decoder.
#include "parameters/windows/com_window.h"

#include "comm/comm_host.h"
#include "comm/error_history.h"
#include "comm/parameter_transfer.h"
#include "comm/single_object.h"
#include "monitor/status_texts.h"
#include "shell/ui/status_icon.h"
#include "shell/ui/twips.h"
#include "shell/ui/window_services.h"

#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTime>

#include <cmath>

namespace korvane::parameters {

namespace {

// The Emergency page is the third addTab call in buildServicesFrame, counted from 0; a page put in
// before it there must move this number along.
constexpr int EmergencyTab = 2;

} // namespace

// Rebuilds both grids from scratch, so it can run again on grids already filled. Index 0 is the
// device's error field and 1 the emergencies received, for grids, totals and histories alike.
void VOKComFrm::setUpErrorGrids()
{
    for (int i = 0; i < 2; ++i) {
        QTableWidget* grid = EmergencyErrorGrid[static_cast<std::size_t>(i)];
        const QStringList titles = ErrorHistoryColumns(i);
        grid->clear();
        grid->setColumnCount(static_cast<int>(titles.size()));
        grid->setHorizontalHeaderLabels(titles);
        const std::vector<int> widths = ErrorHistoryColumnWidths(i, shell::pixelsToTwips(grid->width()));
        for (std::size_t c = 0; c < widths.size(); ++c)
            grid->setColumnWidth(static_cast<int>(c), shell::twipsToPixels(widths[c]));
        fillGrid(i);
    }
    // The emergencies listed now are shown: the display refresh adds only later ones.
    comm::ErrorHistory& received = histories_[comm::EmergencyHistory];
    received.markShown();
    if (received.count() > 0)
        LastEmergencyIndex = received.newest();
    // The first total is the value held for the device, not the number of rows listed; the second
    // is counted from the history.
    TotalErrorsLbl[0]->setText(QString::number(page_.device().PreDefErrorField));
    TotalErrorsLbl[1]->setText(QString::number(received.count()));
}

// Every entry the list holds, newest at the top.
void VOKComFrm::fillGrid(int index)
{
    QTableWidget* grid = EmergencyErrorGrid[static_cast<std::size_t>(index)];
    {
        // Taking away the current row would emit currentCellChanged, which is wired to
        // EmergencyErrorGrid_RowSelected and could send a row to the decoder.
        const QSignalBlocker quiet(grid);
        grid->setRowCount(0);
    }
    for (const ErrorHistoryRow& row : ErrorHistoryRows(index, histories_[static_cast<std::size_t>(index)]))
        insertGridRow(index, grid->rowCount(), row);
}

// The new row takes the place given by at: the present row count appends it, 0 puts it on top.
void VOKComFrm::insertGridRow(int index, int at, const ErrorHistoryRow& row)
{
    QTableWidget* grid = EmergencyErrorGrid[static_cast<std::size_t>(index)];
    const QSignalBlocker quiet(grid);
    grid->insertRow(at);
    const QStringList cells = row.text.split(QLatin1Char('\t'));
    // Cells beyond the grid's columns are dropped. Each cell carries the ring position, since a
    // row number changes as soon as a newer row goes on top.
    for (int c = 0; c < cells.size() && c < grid->columnCount(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        item->setData(Qt::UserRole, row.position);
        grid->setItem(at, c, item);
    }
}

// Relies on column 0 having an item in each row, which insertGridRow gives: splitting even an
// empty text yields one cell.
std::vector<int> VOKComFrm::gridPositions(int index) const
{
    const QTableWidget* grid = EmergencyErrorGrid[static_cast<std::size_t>(index)];
    std::vector<int> positions;
    for (int r = 0; r < grid->rowCount(); ++r)
        positions.push_back(grid->item(r, 0)->data(Qt::UserRole).toInt());
    return positions;
}

QString VOKComFrm::tabPicture(int tab) const
{
    return SSTab1->tabBar()->tabData(tab).toString();
}

void VOKComFrm::setTabPicture(int tab, const QString& key, const QIcon& icon)
{
    // Comparing the keys first leaves the icon alone until the picture changes. A tab without data
    // reads as an empty key.
    if (tabPicture(tab) == key)
        return;
    SSTab1->tabBar()->setTabData(tab, key);
    SSTab1->setTabIcon(tab, icon);
}

void VOKComFrm::RefreshErrorHistories()
{
    if (!loaded())
        return;
    // Offline the emergency tab borrows the first tab's picture. The changed flags are not
    // touched, so what they announce is still shown at the next refresh online.
    if (!connection_.Online()) {
        setTabPicture(EmergencyTab, tabPicture(0), SSTab1->tabIcon(0));
        return;
    }
    const comm::ErrorHistory& received = histories_[comm::EmergencyHistory];
    if (received.changed())
        addNewEmergencies();
    comm::ErrorHistory& field = histories_[comm::FieldHistory];
    if (field.changed()) {
        fillGrid(0);
        field.setChanged(false);
        TotalErrorsLbl[0]->setText(QString::number(page_.device().PreDefErrorField));
    }
    const QString key =
        monitor::EmergencyTabPicture(field.count(), received.count(), received.at(LastEmergencyIndex).ErrorCode);
    if (key.isEmpty())
        setTabPicture(EmergencyTab, tabPicture(0), SSTab1->tabIcon(0));
    else
        setTabPicture(EmergencyTab, key, shell::statusIcon(key, *style()));
}

// The emergencies received since the last tick go on top of their grid, which
// keeps as many as the history holds.
void VOKComFrm::addNewEmergencies()
{
    comm::ErrorHistory& received = histories_[comm::EmergencyHistory];
    QTableWidget* grid = EmergencyErrorGrid[1];
    for (const int p : received.unshown()) {
        // In a full grid the bottom row goes first, so the insertion brings the count back to
        // Size. Several new entries go in one by one, the last of them ending on top.
        if (grid->rowCount() >= comm::ErrorHistory::Size) {
            const QSignalBlocker quiet(grid);
            grid->setRowCount(comm::ErrorHistory::Size - 1);
        }
        insertGridRow(1, 0, {p, ErrorHistoryRowText(1, received.at(p))});
        LastEmergencyIndex = p;
    }
    received.markShown();
    received.setChanged(false);
    TotalErrorsLbl[1]->setText(QString::number(received.count()));
}

void VOKComFrm::ClearErrorsBtn_Click(int index)
{
    QTableWidget* grid = EmergencyErrorGrid[static_cast<std::size_t>(index)];
    {
        const QSignalBlocker quiet(grid);
        grid->setRowCount(0);
    }
    comm::ErrorHistory& history = histories_[static_cast<std::size_t>(index)];
    history.clear();
    history.setChanged(false);
    TotalErrorsLbl[static_cast<std::size_t>(index)]->setText(QStringLiteral("0"));
    // For received emergencies, and while offline, emptying the list is all there is to do.
    // Online, the error field also lives in the device: zero is written there and the field read
    // back after a pause.
    if (index != 0 || !connection_.Online())
        return;
    comm::WriteObject(0x100300, 0.0, static_cast<std::int16_t*>(nullptr));
    // Until the next whole second of the time of day, half a second on at most
    // one second; counted on the program's clock so midnight cannot stall it.
    const double seconds = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
    // At 100.25 s the sum 100.75 rounds to 101 and the wait is 0.75 s; at 100.7 s the sum 101.2
    // also rounds to 101 and the wait is 0.3 s.
    comm::waitProcessingEvents(std::nearbyint(seconds + 0.5) - seconds);
    ErrorHistoryUpdateBtn_Click();
}

void VOKComFrm::ErrorHistoryUpdateBtn_Click()
{
    comm::ReadErrorField();
}

void VOKComFrm::EmergencyErrorGrid_RowSelected(int index)
{
    shell::WindowServices* main = shell::windowServices();
    if (!main)
        return;
    QTableWidget* grid = EmergencyErrorGrid[static_cast<std::size_t>(index)];
    const int row = grid->currentRow();
    auto& decoder = static_cast<shell::EmergencyDecoderForm&>(main->ensureForm(shell::FormId::CANErrorFrm));
    // currentRow is -1 when the grid has no current cell, and a row may lack its item; neither
    // case reaches the history.
    if (!decoder.Active() || row < 0 || !grid->item(row, 0))
        return;
    const int p = grid->item(row, 0)->data(Qt::UserRole).toInt();
    const comm::ErrorHistoryEntry& e = histories_[static_cast<std::size_t>(index)].at(p);
    decoder.IsVOKDevice = connection_.Online() ? connection_.DeviceProfile() : -1;
    decoder.SetEmergencyError(e.ErrorCode, e.ErrorRegister, e.Data, index);
}

} // namespace korvane::parameters
