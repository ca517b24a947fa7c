/*
 * Shows one motion profile as an editable table with header fields and command buttons, and passes
 * changes on to editor_, which holds the rows as text, stores them as points and checks them. The
 * button handlers call select() first, so that editor_, slot() and points() refer to the axis
 * window's current choice. An edited cell goes into editor_.grid, through commitRows() into the
 * points, and comes back as a CheckOutcome from which showCheck() redraws the rows and places the
 * cursor. Table rows count from 0 and editor_.grid rows from 1, so 1 is added or taken off at each
 * crossing. Loading, transfer and deletion change the points themselves and then call
 * ActualizeProfileGrid() to refill the page.
 */
#include "axes/windows/profile_page.h"

#include "axes/profile_point_file.h"
#include "axes/profile_units.h"
#include "axes/profile_graph_data.h"
#include "axes/windows/profile_graph_window.h"
#include "axes/windows/profile_save_window.h"
#include "axes/windows/up_down_profile_window.h"
#include "shell/core/workspace_file.h"
#include "shell/ui/ui_service.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace korvane::axes {

namespace {

// Used both to paint the marked cell in showRows() and to recognise it in MarkShowingDelegate, so
// the two stay in step.
const QColor kMarkColor(0xFF, 0x00, 0x00);

QString profileFilter() { return QStringLiteral("Profile (*.i_*)|*.i*|All files (*.*)|*.*"); }

// The cells as the grid draws them, but the check's red mark shows also when
// its cell is selected, which is where the check leaves the cursor.
class MarkShowingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base class has to fill the option first, since the background brush compared here comes
    // from the item. Clearing the state flag changes how this cell is painted; the table's
    // selection stays as it is.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->backgroundBrush.color() == kMarkColor)
            option->state &= ~QStyle::State_Selected;
    }
};

// The characters typed on the grid that open the cell editor with them.
bool startsAnEdit(QChar c)
{
    // For any other character, a plus sign or a letter for instance, the result is false and
    // eventFilter() swallows the key.
    return c.isDigit() || c == u'-' || c == u'.' || c == u',';
}

} // namespace

// Defined here, where ProfGraphicFrm is a complete type, because destroying graph_ needs its
// destructor.
ProfilePage::~ProfilePage() = default;

ProfilePage::ProfilePage(shell::AxesForm& window, shell::ModelData& model, shell::SharedState& shared,
                         QWidget* parent)
    : QWidget(parent), window_(window), model_(model), shared_(shared), editor_(model, shared)
{
    setObjectName(QStringLiteral("ProfilePage"));

    profiles_ = new QComboBox(this);
    profiles_->setObjectName(QStringLiteral("ProfilesCbo"));
    profiles_->setToolTip(QStringLiteral("Select profile you want to show"));
    // Four empty entries, one for each profile, so that the list index equals the profile number.
    // SetProfileCbo() later fills in their texts.
    profiles_->addItems({QString(), QString(), QString(), QString()});
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("ProfTxt"));
    name_->setToolTip(QStringLiteral("Profile descripton"));
    endPos_ = new QLineEdit(this);
    endPos_->setObjectName(QStringLiteral("EndPosTxt"));
    ks_ = new QLineEdit(this);
    ks_->setObjectName(QStringLiteral("KsTxt"));
    torqueScale_ = new QLineEdit(this);
    torqueScale_->setObjectName(QStringLiteral("NmTxt"));
    for (QLineEdit* field : {endPos_, ks_, torqueScale_})
        field->setAlignment(Qt::AlignRight);

    // The table starts without rows; showRows() sets their number and creates the items.
    grid_ = new QTableWidget(0, ProfileGrid::kColumns, this);
    grid_->setObjectName(QStringLiteral("ProfilesGrid"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("Num"), QStringLiteral("y[°]"), QStringLiteral("n[RPM]"),
                                      QStringLiteral("a[RPM/ms]"), QStringLiteral("M[Nm]"), QStringLiteral("t[ms]")});
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // At most one connected block can be selected, which is why selection() needs just the first
    // range.
    grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid_->setItemDelegate(new MarkShowingDelegate(grid_));
    // A key opens the editor only with the characters of a number (the grid's filter passes no other).
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed);
    // The filter sees a key before the table does, so the page can take Enter, Delete and its Ctrl
    // commands away from the table's own handling.
    grid_->installEventFilter(this);
    for (QScrollBar* bar : {grid_->verticalScrollBar(), grid_->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, &ProfilePage::ProfilesGrid_Scroll);

    // The order must match the command numbers: the loop index picks the caption and the tip, and
    // is also what GridBtn_Click() switches on.
    const std::array<std::pair<const char*, const char*>, GridCommandCount> gridCommands{{
        {"&Add", "Add new row at selected position"},
        {"D&elete", "Delete selected rows"},
        {"&Fill in", "Add new rows from clipboard"},
        {"Cu&t", "Cut selected rowws to clipboard"},
        {"C&heck", "Check plausibility"},
    }};
    auto* gridButtons = new QVBoxLayout;
    for (int i = 0; i < GridCommandCount; ++i) {
        auto* button = new QPushButton(QString::fromUtf8(gridCommands[i].first), this);
        button->setObjectName(QStringLiteral("GridBtn(%1)").arg(i));
        button->setToolTip(QString::fromUtf8(gridCommands[i].second));
        // The index is captured by value, since the loop variable no longer exists when the button
        // is clicked.
        connect(button, &QPushButton::clicked, this, [this, i] { GridBtn_Click(i); });
        gridButtons_[static_cast<std::size_t>(i)] = button;
        gridButtons->addWidget(button);
    }
    gridButtons->addStretch(1);

    // "Save multi" has no tool tip.
    const std::array<std::pair<const char*, const char*>, ProfileCommandCount> profileCommands{{
        {"&Upload...", "Load profile from device"},
        {"&Download...", "Save profile to device"},
        {"&Load...", "Load profile from Hard Disk"},
        {"&Save...", "Save profile to Harddisk"},
        {"Show &graphical...", "Show graphic of profile"},
        {"&Delete", "Delete profile from memory"},
        {"Save &multi...", ""},
    }};
    auto* profileButtons = new QVBoxLayout;
    // The same rule holds here: the position in the array is the number passed to
    // ProfileBtn_Click(), so moving a pair would make its button run another command.
    for (int i = 0; i < ProfileCommandCount; ++i) {
        auto* button = new QPushButton(QString::fromUtf8(profileCommands[i].first), this);
        button->setObjectName(QStringLiteral("ProfileBtn(%1)").arg(i));
        button->setToolTip(QString::fromUtf8(profileCommands[i].second));
        connect(button, &QPushButton::clicked, this, [this, i] { ProfileBtn_Click(i); });
        profileButtons_[static_cast<std::size_t>(i)] = button;
        profileButtons->addWidget(button);
    }
    profileButtons->addStretch(1);

    auto* header = new QGridLayout;
    header->addWidget(profiles_, 0, 0, 1, 2);
    header->addWidget(name_, 0, 2, 1, 4);
    header->addWidget(new QLabel(QStringLiteral("Endpos:")), 1, 0);
    header->addWidget(endPos_, 1, 1);
    header->addWidget(new QLabel(QStringLiteral("Ks:")), 1, 2);
    header->addWidget(ks_, 1, 3);
    header->addWidget(new QLabel(QStringLiteral("32768 = x Nm:")), 1, 4);
    header->addWidget(torqueScale_, 1, 5);
    auto* body = new QHBoxLayout;
    body->addLayout(gridButtons);
    body->addWidget(grid_, 1);
    body->addLayout(profileButtons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(body, 1);

    // activated and textEdited report actions of the user; setText() and setItemText() from code
    // raise neither. The page can therefore refill its list and fields without setting off these
    // handlers. cellChanged makes no such distinction, so showRows() has to guard against it with
    // showing_.
    connect(profiles_, &QComboBox::activated, this, &ProfilePage::ProfilesCbo_Click);
    connect(name_, &QLineEdit::textEdited, this, &ProfilePage::ProfTxt_Change);
    connect(endPos_, &QLineEdit::textEdited, this, &ProfilePage::EndPosTxt_Change);
    connect(ks_, &QLineEdit::textEdited, this, &ProfilePage::KsTxt_Change);
    connect(torqueScale_, &QLineEdit::textEdited, this, &ProfilePage::NmTxt_Change);
    connect(grid_, &QTableWidget::cellChanged, this, &ProfilePage::cellEdited);
    // The delegate emits commitData before closeEditor, so cellEdited() has already run and left
    // its results in editedRow_ and checkCursor_. Enter arrives with the hint SubmitModelCache;
    // Tab, Escape and loss of focus arrive with other hints.
    connect(grid_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                // Enter moves on and keeps typing on course, on the point just
                // typed into; an edit left otherwise takes the cursor to the check's cell.
                const std::optional<int> editedRow = std::exchange(editedRow_, std::nullopt);
                if (hint == QAbstractItemDelegate::SubmitModelCache) {
                    // With the cell withdrawn, the queued placeCheckCursor() finds nothing to do.
                    // Otherwise it would run later and undo the move made below.
                    checkCursor_.reset();
                    if (editedRow)
                        grid_->setCurrentCell(*editedRow, grid_->currentColumn());
                    moveAfterEnter();
                }
            });
}

// Returns a reference into the workspace, so writing through it changes the model directly. The
// indices come from editor_, so select() has to run first if the window's choice may have changed.
shell::ProfileSlot& ProfilePage::slot() const
{
    return model_.WorkspaceAxes.at(editor_.SelectedAxis).Profile.at(editor_.SelectedProf);
}

// Clamping keeps both indices on the four axes and four profiles: a selection of -1 becomes 0, and
// 7 becomes 3.
void ProfilePage::select()
{
    editor_.SelectedAxis = std::clamp(window_.SelectedAxis, 0, 3);
    editor_.SelectedProf = std::clamp(window_.SelectedProf, 0, 3);
}

// ---------------------------------------------------------------- filling

void ProfilePage::ActualizeProfileGrid()
{
    select();
    // The name, header fields and buttons are filled before actualize() runs. If that call
    // performs a check, showCheck() sets the buttons once more from the new state.
    name_->setText(slot().Name);
    showHeaderFields();
    UpdateProfileButtons();
    SetProfileCbo();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ProfileEditor::CheckOutcome outcome = editor_.actualize();
    // The normal cursor is back before showCheck() redraws, so the wait cursor covers just the
    // conversion and the check.
    QApplication::restoreOverrideCursor();
    showCheck(outcome);
}

// The texts are replaced in place, so the list keeps its current entry.
void ProfilePage::SetProfileCbo()
{
    select();
    for (int p = 0; p < 4; ++p)
        profiles_->setItemText(p, editor_.listEntry(p));
}

// A lighter refresh than ActualizeProfileGrid(): the rows are not redrawn and no check runs. The
// name is written when it differs, because setText() would move the text cursor of someone typing
// in the field.
void ProfilePage::showHeaderAndButtons()
{
    select();
    // An actualize or a reconnection may have renamed the profile under the field.
    if (name_->text() != slot().Name)
        name_->setText(slot().Name);
    showHeaderFields();
    UpdateProfileButtons();
}

void ProfilePage::showHeaderFields()
{
    const ProfilePoints& points = editor_.points();
    // Index 0 is the header, so a last index of 1 means at least one point follows it. With less
    // than that, the three fields are emptied and disabled.
    const bool shown = lastIndex(points) >= 1;
    // Point 0 is no point of the curve: its Position holds the end position, its Velocity the Ks
    // value and its Torque the torque scale.
    const ProfilePoint& header = points[0];
    endPos_->setText(shown ? endPositionText(header) : QString());
    ks_->setText(shown ? ksText(header) : QString());
    torqueScale_->setText(shown ? torqueScaleText(header) : QString());
    // Only the field being typed in shows its text selected; the others show none.
    for (QLineEdit* field : {endPos_, ks_, torqueScale_}) {
        field->setEnabled(shown);
        if (field->hasFocus())
            field->selectAll();
    }
}

void ProfilePage::UpdateProfileButtons()
{
    // The Load button is not among those set here, so this method leaves its state alone.
    // ActualizeProfileGrid() and showHeaderAndButtons() call this after showHeaderFields(), so
    // headerFields decides last whether the three fields take input.
    const ProfileButtonStates states = editor_.buttonStates();
    ProfileBtn(UploadProfiles)->setEnabled(states.upload);
    ProfileBtn(DownloadProfiles)->setEnabled(states.download);
    ProfileBtn(SaveProfile)->setEnabled(states.save);
    ProfileBtn(ShowGraph)->setEnabled(states.graph);
    ProfileBtn(DeleteProfile)->setEnabled(states.remove);
    ProfileBtn(SaveSeveral)->setEnabled(states.saveMulti);
    for (QLineEdit* field : {endPos_, ks_, torqueScale_})
        field->setEnabled(states.headerFields);
}

void ProfilePage::showRows()
{
    // Setting items, texts and backgrounds raises cellChanged. While the flag is true cellEdited()
    // returns at once; without it, refilling the table would be committed as a series of edits.
    showing_ = true;
    const ProfileGrid& rows = editor_.grid;
    // Row 0 of editor_.grid has no row in the table: 5 grid rows give 4 table rows, and grid row 1
    // appears in table row 0.
    grid_->setRowCount(rows.rowCount() - 1);
    for (int r = 1; r < rows.rowCount(); ++r)
        for (int c = 0; c < ProfileGrid::kColumns; ++c) {
            // An item is kept: the edited cell's item is still in its change signal here.
            QTableWidgetItem* item = grid_->item(r - 1, c);
            if (item == nullptr) {
                item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                // The number column is read-only, so Enter on it opens no editor.
                if (c == 0)
                    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                grid_->setItem(r - 1, c, item);
            }
            item->setText(rows.cellText(r, c));
            // Items are reused, so the empty brush is needed to take the red off a cell marked by
            // an earlier check.
            item->setBackground(editor_.MarkedCell == GridCell{r, c} ? QBrush(kMarkColor) : QBrush());
        }
    showing_ = false;
}

// The rows are redrawn in any case; without a check, the buttons and the cursor stay as they are.
// cellEdited() passes editorClosing as true because it runs while the cell editor is still open.
void ProfilePage::showCheck(const ProfileEditor::CheckOutcome& outcome, bool editorClosing)
{
    showRows();
    if (!outcome.result.checked)
        return;
    UpdateProfileButtons();
    // The cursor goes to the cell the check marked, else to the value just
    // edited when its row moved, else to the cell the check cleared, as far as
    // the grid still has that row and column.
    GridCell cell = outcome.cleared;
    if (editor_.MarkedCell.row > 0)
        cell = editor_.MarkedCell;
    else if (outcome.edited.row > 0)
        cell = outcome.edited;
    // A row or column of 0 or less names no value cell, and the cursor then stays where it is.
    if (cell.row <= 0 || cell.column <= 0)
        return;
    // Kept in a member because the zero timer below fires back in the event loop, after the
    // closeEditor handler has had its chance to withdraw the cell.
    checkCursor_ = cell;
    // The editor that is closing decides first (Enter moves on instead).
    if (editorClosing)
        QTimer::singleShot(0, this, &ProfilePage::placeCheckCursor);
    else
        placeCheckCursor();
}

void ProfilePage::placeCheckCursor()
{
    if (!checkCursor_)
        return;
    const GridCell cell = *checkCursor_;
    checkCursor_.reset();
    // The table may have lost rows since the check. With 4 table rows, grid row 4 gives table row
    // 3, but grid row 5 fails the test 4 < 4 and the current row is kept.
    const int row = cell.row - 1 < grid_->rowCount() ? cell.row - 1 : grid_->currentRow();
    const int column = cell.column < grid_->columnCount() ? cell.column : grid_->currentColumn();
    if (row >= 0 && column >= 0)
        grid_->setCurrentCell(row, column);
}

// ---------------------------------------------------------------- name, list and header fields

void ProfilePage::ProfilesCbo_Click()
{
    if (profiles_->currentIndex() < 0)
        profiles_->setCurrentIndex(0);
    // The choice is written to the axis window because ActualizeProfileGrid() calls select(),
    // which would overwrite a value set in editor_ alone.
    window_.SelectedProf = profiles_->currentIndex();
    ActualizeProfileGrid();
}

void ProfilePage::ProfTxt_Change()
{
    // Without axes in the workspace the typed name is not stored.
    if (model_.WorkspaceModul.AxesNum == 0)
        return;
    select();
    slot().Name = name_->text();
    profiles_->setItemText(editor_.SelectedProf, editor_.listEntry(editor_.SelectedProf));
}

// The three header handlers store into point 0 while the user types; WorkspaceChanged is set
// later, in HeaderTxt_LostFocus(). This one also runs the check at each change, which the other
// two do not.
void ProfilePage::EndPosTxt_Change()
{
    select();
    ProfilePoint& header = editor_.points()[0];
    header.Position = storedProfileValue(endPos_->text(), PositionColumn, header.Torque);
    showCheck(editor_.check());
}

void ProfilePage::KsTxt_Change()
{
    select();
    editor_.points()[0].Velocity = ksFromText(ks_->text(), editor_.ProfBackward);
}

void ProfilePage::NmTxt_Change()
{
    select();
    // Text that yields no scale, as can happen halfway through typing, leaves the previous scale
    // in force.
    if (const std::optional<std::int16_t> scale = torqueScaleFromText(torqueScale_->text()))
        editor_.points()[0].Torque = *scale;
}

void ProfilePage::HeaderTxt_LostFocus(QLineEdit* field)
{
    select();
    // The fields are rewritten from point 0, so text that was not accepted gives way to the stored
    // value.
    showHeaderFields();
    shared_.WorkspaceChanged = true;
    // The torque column is shown in the new scale.
    if (field == torqueScale_)
        ActualizeProfileGrid();
}

// ---------------------------------------------------------------- cells

void ProfilePage::cellEdited(int tableRow, int column)
{
    // Skips the signals raised by showRows(), the row number column and a profile that holds no
    // points.
    if (showing_ || column == 0 || !holdsPoints(editor_.points()))
        return;
    editor_.grid.setCellText(tableRow + 1, column, grid_->item(tableRow, column)->text());
    shared_.WorkspaceChanged = true;
    // Only the edited cell is converted; the other rows keep their stored values.
    const ProfileEditor::CheckOutcome outcome = editor_.commitRows({tableRow + 1, column});
    // If the commit moved the point, its new place is kept for the closeEditor handler as a table
    // row: grid row 6 becomes 5. If the row did not move there is nothing to keep, and Enter
    // continues from the current cell.
    editedRow_ = outcome.edited.row > 0 ? std::optional(outcome.edited.row - 1) : std::nullopt;
    showCheck(outcome, true);
}

void ProfilePage::ProfilesGrid_Scroll()
{
    // An open edit ends as when the focus leaves it: stored, then closed.
    if (QWidget* open = grid_->indexWidget(grid_->currentIndex())) {
        // The order matters: commitData stores the text through cellEdited(), and closing first
        // would lose it. NoHint tells the closeEditor handler that this was not Enter, so the
        // cursor does not advance.
        emit grid_->itemDelegate()->commitData(open);
        emit grid_->itemDelegate()->closeEditor(open, QAbstractItemDelegate::NoHint);
    }
}

void ProfilePage::ProfilesGrid_Enter()
{
    // Enter in an open editor stores its value; the grid moves on once it closes.
    if (grid_->indexWidget(grid_->currentIndex()))
        return;
    // As a double-click: the editor opens on a value cell.
    if (QTableWidgetItem* cell = grid_->currentItem(); cell && (cell->flags() & Qt::ItemIsEditable))
        grid_->editItem(cell);
}

// Goes one column to the right, or from the last column to the start of the next row. With 3 table
// rows, the last column of row 1 leads to row 2, column 0, and the last column of row 2 leads
// nowhere.
void ProfilePage::moveAfterEnter()
{
    const int row = grid_->currentRow();
    const int column = grid_->currentColumn();
    if (row < 0)
        return;
    if (column < ProfileGrid::kColumns - 1)
        grid_->setCurrentCell(row, column + 1);
    else if (row < grid_->rowCount() - 1)
        grid_->setCurrentCell(row + 1, 0);
    grid_->setFocus();
}

// Rows are returned in the numbering of editor_.grid: table rows 2 to 4 in columns 1 to 3 give r1
// = 3, c1 = 1, r2 = 5, c2 = 3. With nothing selected the current cell counts as a block of one;
// with no current cell either, the default Selection is returned.
ProfilePage::Selection ProfilePage::selection() const
{
    Selection s;
    const QList<QTableWidgetSelectionRange> ranges = grid_->selectedRanges();
    if (!ranges.isEmpty()) {
        const QTableWidgetSelectionRange& range = ranges.front();
        s = {range.topRow() + 1, range.leftColumn(), range.bottomRow() + 1, range.rightColumn()};
    } else if (grid_->currentRow() >= 0) {
        const int r = grid_->currentRow() + 1;
        const int c = std::max(0, grid_->currentColumn());
        s = {r, c, r, c};
    }
    return s;
}

// ---------------------------------------------------------------- grid commands

void ProfilePage::commitRows(bool rewriteList)
{
    select();
    shared_.WorkspaceChanged = true;
    // Called without a cell, unlike in cellEdited(), because the grid commands can change many
    // rows at once.
    showCheck(editor_.commitRows());
    if (rewriteList)
        SetProfileCbo();
}

void ProfilePage::GridBtn_Click(int index)
{
    select();
    // Adding and deleting use this block; paste() and cut() read the selection again for
    // themselves.
    const Selection s = selection();
    switch (index) {
    case AddRow:
        editor_.grid.insertZeroRow(s.r1);
        commitRows(false);
        break;
    case DeleteRows:
        editor_.grid.deleteRows(s.r1, s.r2);
        commitRows(true);
        break;
    case FillIn:
        paste(true);
        break;
    case CutRows:
        cut();
        break;
    case CheckRows:
        showCheck(editor_.check());
        shared_.WorkspaceChanged = true;
        break;
    default:
        break;
    }
    // The click gave the focus to the button; handing it back lets the next key act on the table.
    grid_->setFocus();
}

// Copies just the selected columns, whereas cut() takes whole rows.
void ProfilePage::copy()
{
    const Selection s = selection();
    QGuiApplication::clipboard()->setText(editor_.grid.copyCells(s.r1, s.c1, s.r2, s.c2));
}

// Both ways start at the upper left cell of the selection. The "Fill in" button and Ctrl+P insert,
// Ctrl+V does not.
void ProfilePage::paste(bool insert)
{
    const Selection s = selection();
    const QString text = QGuiApplication::clipboard()->text();
    if (insert)
        editor_.grid.fillIn(text, s.r1, s.c1);
    else
        editor_.grid.paste(text, s.r1, s.c1);
    commitRows(false);
}

void ProfilePage::cut()
{
    const Selection s = selection();
    const QString text = editor_.grid.cutRows(s.r1, s.r2);
    QGuiApplication::clipboard()->setText(text);
    commitRows(true);
}

void ProfilePage::ProfilesGrid_KeyDown(int keyCode, Qt::KeyboardModifiers modifiers)
{
    select();
    if (modifiers & Qt::ControlModifier) {
        switch (keyCode) {
        case Qt::Key_C:
            copy();
            break;
        case Qt::Key_V:
            paste(false);
            break;
        case Qt::Key_P:
            paste(true);
            break;
        case Qt::Key_X:
            cut();
            break;
        default:
            break;
        }
        // A Ctrl combination ends here even if it is no command, so Ctrl+Delete would not delete
        // rows.
        return;
    }
    if (keyCode == Qt::Key_Delete)
        GridBtn_Click(DeleteRows);
}

bool ProfilePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        // These keys must match the cases in ProfilesGrid_KeyDown(): a key added there but not
        // here does not reach it.
        const bool command = ctrl
            ? (key->key() == Qt::Key_C || key->key() == Qt::Key_V || key->key() == Qt::Key_P || key->key() == Qt::Key_X)
            : key->key() == Qt::Key_Delete;
        if (command) {
            ProfilesGrid_KeyDown(key->key(), key->modifiers());
            return true;
        }
        // Passed on before the character test below, which would otherwise swallow Alt with a
        // letter and so block the buttons' shortcuts.
        if (ctrl || (key->modifiers() & Qt::AltModifier))
            return QWidget::eventFilter(watched, event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ProfilesGrid_Enter();
            return true;
        }
        // A number's character opens the editor with it; other characters neither edit nor search.
        if (key->text().size() == 1 && key->text().at(0).isPrint())
            return !startsAnEdit(key->text().at(0));
    }
    // Arrow keys and others without a printable character arrive here and keep the table's normal
    // behaviour.
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- profile commands

void ProfilePage::ProfileBtn_Click(int index)
{
    select();
    switch (index) {
    case UploadProfiles:
        transfer(false);
        break;
    case DownloadProfiles:
        transfer(true);
        break;
    case LoadProfile:
        loadProfile();
        break;
    case SaveProfile:
        saveProfile();
        break;
    case DeleteProfile:
        // The points have to go before ActualizeProfileGrid() runs, since it refills the page from
        // them.
        editor_.points().resize(0);
        ActualizeProfileGrid();
        shared_.WorkspaceChanged = true;
        break;
    case SaveSeveral: {
        ProfileSaveFrm save(model_, shared_, this);
        shell::ui().execDialog(save);
        // Its "Upload" may have replaced the workspace's points under the rows.
        ActualizeProfileGrid();
        break;
    }
    case ShowGraph:
        showGraph();
        break;
    default:
        break;
    }
}

void ProfilePage::BuildProfileCurves()
{
    // If no curves are built, the graph window keeps the axis and profile it had.
    if (!profileGraphs().build(editor_.SelectedAxis, editor_.SelectedProf, editor_.points(), editor_.ProfBackward))
        return;
    if (graph_) {
        graph_->Prof = editor_.SelectedProf;
        graph_->Axis = editor_.SelectedAxis;
    }
}

void ProfilePage::showGraph()
{
    // Created at the first request and reused afterwards. It gets no parent widget, so graph_ is
    // its owner. It keeps a reference to editor_, a member of this page, and so must not outlive
    // the page.
    if (!graph_)
        graph_ = std::make_unique<ProfGraphicFrm>(window_, editor_, model_, shared_);
    // The curves are built before the window is shown, so its first drawing can use them. Raising
    // and activating then bring a window that was already open to the front.
    BuildProfileCurves();
    graph_->show();
    graph_->raise();
    graph_->activateWindow();
}

void ProfilePage::transfer(bool download)
{
    UpDownProfileFrm window(download, model_, shared_, this);
    window.setWindowTitle(download ? QStringLiteral("Download profiles") : QStringLiteral("Upload profiles"));
    shell::ui().execDialog(window);
    ActualizeProfileGrid();
    // An upload can replace the points in the workspace, so the change is noted and the curves are
    // built anew.
    if (!download) {
        shared_.WorkspaceChanged = true;
        BuildProfileCurves();
    }
}

void ProfilePage::loadProfile()
{
    const QString defaultName = shell::profileFileName(editor_.SelectedAxis, editor_.SelectedProf);
    shell::FileDialogRequest request;
    request.mode = shell::FileDialogRequest::Mode::Open;
    request.title = QStringLiteral("Load profile");
    request.filter = profileFilter();
    request.fileName = QStringLiteral("*.i_*");
    request.fileMustExist = true;
    request.pathMustExist = true;
    const std::optional<QString> chosen = shell::ui().fileDialog(request);
    // LoadProfileFile() fills both. After a cancelled dialog they are still empty and 0, so the
    // page is refilled and no message follows.
    QString refused;
    qint64 leftOut = 0;
    if (chosen && QFileInfo::exists(*chosen)) {
        // The chosen name is compared in upper case, so its own case does not matter, but this
        // relies on profileFileName() returning upper case.
        const QString chosenName = QFileInfo(*chosen).fileName().toUpper();
        if (chosenName != defaultName) {
            const QString question = QStringLiteral("The name %1 differs\rfrom destination profile! %2\r\r"
                                                    "Would you load the profile ?")
                                         .arg(chosenName, defaultName);
            // Any answer but Yes leaves before the points are touched.
            if (shell::showMessage(question, QStringLiteral("Profile load"), shell::MsgIcon::Question,
                                   shell::MsgButtons::YesNo)
                != shell::MsgResult::Yes)
                return;
        }
        LoadProfileFile(*chosen, editor_.points(), &refused, &leftOut);
        shared_.WorkspaceChanged = true;
    }
    ActualizeProfileGrid();
    BuildProfileCurves();
    // Told over the page as it now stands.
    if (!refused.isEmpty())
        shell::showMessage(refused, QStringLiteral("Profile load"), shell::MsgIcon::Exclamation);
    else if (leftOut > 0)
        shell::showMessage(QStringLiteral("The profile file %1 ends in %2 bytes that make no whole point.\r"
                                          "They were left out.")
                               .arg(*chosen)
                               .arg(leftOut),
                           QStringLiteral("Profile load"), shell::MsgIcon::Information);
}

void ProfilePage::saveProfile()
{
    shell::FileDialogRequest request;
    request.mode = shell::FileDialogRequest::Mode::Save;
    request.title = QStringLiteral("Save profile");
    request.filter = profileFilter();
    request.fileName = shell::profileFileName(editor_.SelectedAxis, editor_.SelectedProf);
    request.pathMustExist = true;
    const std::optional<QString> chosen = shell::ui().fileDialog(request);
    if (!chosen)
        return;
    // The profile goes to a file of its own, not to the workspace, so WorkspaceChanged is left as
    // it is.
    QString failure;
    if (!SaveProfileFile(*chosen, editor_.points(), &failure))
        shell::showMessage(failure, QStringLiteral("Save profile"), shell::MsgIcon::Exclamation);
}

} // namespace korvane::axes
