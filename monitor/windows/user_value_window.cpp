/*
 * Shows two lists of user-defined values, one writeable and one of actual values, in grids whose
 * cells are edited through a line edit or a choice box laid over them. ValGridBeginEdit() notes
 * its target in editGrid_, editRow_ and editColumn_, and ValGridEndEdit() and takeChoice() write
 * back to that target, not to the current cell. Focus changes, scrolling and cell changes end an
 * open text edit; a hidden line edit means that none is open. editRow_ and currentListRow() count
 * from 1, the table widget and the lists from 0.
 */
#include "monitor/windows/user_value_window.h"

#include "monitor/compare_marks.h"
#include "monitor/user_value_help.h"
#include "monitor/user_value_layout.h"
#include "monitor/user_value_lists.h"
#include "shell/core/shared_procedures.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/choice_combo_box.h"
#include "shell/ui/color_code.h"
#include "shell/ui/help_topics.h"
#include "shell/ui/named_button.h"
#include "shell/ui/normal_size.h"
#include "shell/ui/twips.h"
#include "shell/ui/window_services.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QWhatsThis>

#include <algorithm>

namespace korvane::monitor {

namespace {

using shell::pixelsToTwips;
using shell::twipsToPixels;


// The extra outer size of a sizeable child window over its inner size, as
// the twip layout of the window counts it: borders, and the title bar.
constexpr int kBorderTwips = 120;
constexpr int kTitleTwips = 285;

int index(UserGrid grid)
{
    return static_cast<int>(grid);
}

// Turns a control index back into a grid: 1 is Actual, and other numbers fall back to ReWrite.
UserGrid gridAt(int index)
{
    return index == 1 ? UserGrid::Actual : UserGrid::ReWrite;
}

bool isEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

void setGeometryTwips(QWidget* control, const TwipRect& r)
{
    // A size the control cannot take (a very small window) leaves its size as it was.
    if (r.width < 0 || r.height < 0)
        control->move(twipsToPixels(r.left), twipsToPixels(r.top));
    else
        control->setGeometry(twipsToPixels(r.left), twipsToPixels(r.top), twipsToPixels(r.width),
                             twipsToPixels(r.height));
}

// A size in twips for one in pixels: the stored one while the pixels are
// still what it gave, so a size nobody changed is kept to the twip.
int keptTwips(int stored, int pixels)
{
    // If 1000 stored twips are shown as 67 pixels and the width is still 67, 1000 is kept.
    // Converting back at 15 twips a pixel would give 1005, and the layout would drift with each
    // opening and closing.
    return twipsToPixels(stored) == pixels ? stored : pixelsToTwips(pixels);
}

void setHelpTopic(QWidget* control, int topic)
{
    shell::setHelpTopic(control, topic, UserValueHelpText(topic));
}

} // namespace

UserValueFrm::UserValueFrm(shell::ModelData& model, shell::SharedState& shared, QWidget* parent)
    : ChildWindow(parent), model_(model), shared_(shared)
{
    setObjectName(QStringLiteral("UserValueFrm"));
    setWindowTitle(QStringLiteral("User defined device values"));
    setHint(this, [this] { return windowTitle(); });

    const QString captions[2] = {QStringLiteral("Read-Writeable values"), QStringLiteral("Actual values")};
    for (int i = 0; i < 2; ++i) {
        auto* label = new QLabel(captions[i], this);
        label->setObjectName(QStringLiteral("xLbl(%1)").arg(i));
        label->move(twipsToPixels(30), 0);
        label->adjustSize();
        labels_[static_cast<std::size_t>(i)] = label;

        auto* grid = new QTableWidget(this);
        grid->setObjectName(QStringLiteral("ValGrid(%1)").arg(i));
        grid->setColumnCount(kUserValueColumns);
        grid->setHorizontalHeaderLabels(UserValueHeaders(gridAt(i)));
        grid->verticalHeader()->hide();
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setSelectionBehavior(QAbstractItemView::SelectItems);
        grid->setTabKeyNavigation(false);
        grid->setWordWrap(false);
        grid->installEventFilter(this);
        setHelpTopic(grid, i == 0 ? kHelpReWriteGrid : kHelpActualGrid);
        connect(grid, &QTableWidget::cellDoubleClicked, this, [this, i] { ValGridBeginEdit(i); });
        // Moving to another cell stores an open text edit. The current cell has already changed
        // when this signal comes, which is why the edit's target is kept separately.
        connect(grid, &QTableWidget::currentCellChanged, this, [this, i] { ValGridEndEdit(i); });
        // The editors are children of the window and do not scroll with the cells, so scrolling
        // closes them before they cover the wrong cell.
        connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, i] { focusGrid(gridAt(i)); });
        connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this, i] { focusGrid(gridAt(i)); });
        grids_[static_cast<std::size_t>(i)] = grid;
    }

    defaultVisBtn_ = shell::namedButton(this, QStringLiteral("DefaultVisBtn"), QStringLiteral("Default &vis."),
                                        QStringLiteral("Default visualisation"));
    setHelpTopic(defaultVisBtn_, kHelpDefaultVis);
    whatsThisBtn_ = shell::namedButton(this, QStringLiteral("Whatthishelpbtn"), QStringLiteral("?"),
                                       QStringLiteral("What's this help"));
    reWriteBtns_[0] = shell::namedButton(this, QStringLiteral("ReWriteBtn(0)"), QStringLiteral("&Add new"),
                                         QStringLiteral("Add a new row"));
    reWriteBtns_[1] = shell::namedButton(this, QStringLiteral("ReWriteBtn(1)"), QStringLiteral("&Delete selected"),
                                         QStringLiteral("Delete selected row"));
    actualBtns_[0] = shell::namedButton(this, QStringLiteral("Actualbtn(0)"), QStringLiteral("Add &new"),
                                        QStringLiteral("Add  a new row"));
    actualBtns_[1] = shell::namedButton(this, QStringLiteral("Actualbtn(1)"), QStringLiteral("Delete &selected"),
                                        QStringLiteral("Delete selected row"));
    for (int i = 0; i < 2; ++i) {
        const auto at = static_cast<std::size_t>(i);
        setHelpTopic(reWriteBtns_[at], i == 0 ? kHelpAddRow : kHelpDeleteRow);
        setHelpTopic(actualBtns_[at], i == 0 ? kHelpAddRow : kHelpDeleteRow);
        connect(reWriteBtns_[at], &QPushButton::clicked, this, [this, i] { ReWriteBtn_Click(i); });
        connect(actualBtns_[at], &QPushButton::clicked, this, [this, i] { Actualbtn_Click(i); });
    }
    connect(defaultVisBtn_, &QPushButton::clicked, this, &UserValueFrm::DefaultVisBtn_Click);
    connect(whatsThisBtn_, &QPushButton::clicked, this, &UserValueFrm::Whatthishelpbtn_Click);
    for (QPushButton* button : {defaultVisBtn_, whatsThisBtn_, reWriteBtns_[0], reWriteBtns_[1], actualBtns_[0],
                                actualBtns_[1]})
        button->installEventFilter(this);

    valTxt_ = new QLineEdit(this);
    valTxt_->setObjectName(QStringLiteral("ValTxt"));
    valTxt_->installEventFilter(this);
    valCbo_ = new shell::ChoiceComboBox(this);
    valCbo_->setObjectName(QStringLiteral("ValCbo"));
    valCbo_->installEventFilter(this);
    connect(valCbo_, &shell::ChoiceComboBox::choiceTaken, this, [this] { takeChoice(); });
    hideTextEditor();
    hideChoiceEditor();
    // Installed last, so it sees the keys first: Alt+arrow on the grids and
    // Ctrl+arrow on the other controls move the focus.
    shell::ArrowKeyNavigator::install(this);
}

// Size, position and state belong to the MDI subwindow if there is one, as it carries the borders
// and title bar; otherwise the form is its own frame.
QWidget* UserValueFrm::frame()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return this;
}

// ---- loading, layout, closing ----

void UserValueFrm::Form_Load()
{
    hideTextEditor();
    hideChoiceEditor();
    const shell::UserValueFormLayout& layout = shared_.Settings.UserValueFrmLayout;
    for (int g = 0; g < 2; ++g) {
        QTableWidget* grid = grids_[static_cast<std::size_t>(g)];
        grid->setRowCount(0);
        for (int c = 0; c < kUserValueColumns; ++c) {
            const auto stored = StoredColumnWidth(layout, g, c);
            grid->setColumnWidth(c, stored ? twipsToPixels(*stored) : defaultColumnPixels(g, c));
        }
    }
    QWidget* outer = frame();
    // The size is set before the state, so that the stored dimensions go to the normal window and
    // not to a maximised one.
    outer->resize(twipsToPixels(layout.Width), twipsToPixels(layout.Height));
    outer->move(0, 0);
    if (layout.State == 1)
        outer->setWindowState(Qt::WindowMinimized);
    else if (layout.State == 2)
        outer->setWindowState(Qt::WindowMaximized);
    Refresh_Form();
}

void UserValueFrm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void UserValueFrm::Form_Resize()
{
    // The design counts from the outer size; the inner size is what the controls have.
    const int inner = pixelsToTwips(height());
    // One width serves all four list buttons. The widest caption decides it, so longer texts are
    // not cut.
    int listButton = kListButtonWidth;
    for (QPushButton* b : {reWriteBtns_[0], reWriteBtns_[1], actualBtns_[0], actualBtns_[1]})
        listButton = std::max(listButton, pixelsToTwips(b->sizeHint().width()));
    const int defaultVis = std::max(kDefaultVisWidth, pixelsToTwips(defaultVisBtn_->sizeHint().width()));
    // An inner height of 3000 twips goes in as an outer height of 3000 + 120 + 285 = 3405, with
    // the inner 3000 beside it.
    const UserValueLayout l = ArrangeUserValueWindow(pixelsToTwips(width()) + kBorderTwips,
                                                     inner + kBorderTwips + kTitleTwips, inner, listButton,
                                                     defaultVis);
    for (std::size_t i = 0; i < 2; ++i) {
        setGeometryTwips(grids_[i], l.grids[i]);
        labels_[i]->move(labels_[i]->x(), twipsToPixels(l.labelTops[i]));
        setGeometryTwips(reWriteBtns_[i], l.reWriteButtons[i]);
        setGeometryTwips(actualBtns_[i], l.actualButtons[i]);
    }
    setGeometryTwips(defaultVisBtn_, l.defaultVis);
    setGeometryTwips(whatsThisBtn_, l.whatsThis);
    // isHidden() tells whether the editor itself was hidden; isVisible() would also be false while
    // the window is not shown. An open editor moves along with its cell.
    if (!valTxt_->isHidden())
        placeEditor(valTxt_, editGrid_, true);
    if (!valCbo_->isHidden())
        placeEditor(valCbo_, editGrid_, false);
}

void UserValueFrm::DefaultVisBtn_Click()
{
    QWidget* outer = frame();
    shell::RestoreNormalSize(*outer);
    outer->move(0, 0);
    outer->resize(twipsToPixels(kDefaultWindowWidth), twipsToPixels(kDefaultWindowHeight));
    for (int g = 0; g < 2; ++g)
        for (int c = 0; c < kUserValueColumns; ++c)
            grids_[static_cast<std::size_t>(g)]->setColumnWidth(c, defaultColumnPixels(g, c));
    // Called directly because a window that already has the default size gets no resize event, and
    // the new column widths can still move the cell under an open editor.
    Form_Resize();
}

// An open text edit is stored first, while its row and grid are still there. The choice box closes
// without taking a choice, and the layout is saved after that.
void UserValueFrm::Form_Unload()
{
    ValGridEndEdit(index(editGrid_));
    hideChoiceEditor();
    Form_QueryUnload();
    HasFocus = false;
}

void UserValueFrm::Form_QueryUnload()
{
    shell::UserValueFormLayout& layout = shared_.Settings.UserValueFrmLayout;
    QWidget* outer = frame();
    const Qt::WindowStates state = outer->windowState();
    layout.State = state & Qt::WindowMinimized ? 1 : state & Qt::WindowMaximized ? 2 : 0;
    // The state was read above. The window now goes back to its normal size, so that the size
    // stored below is not the minimised or maximised one.
    shell::RestoreNormalSize(*outer);
    layout.Width = keptTwips(layout.Width, outer->width());
    layout.Height = keptTwips(layout.Height, outer->height());
    for (int g = 0; g < 2; ++g)
        for (int c = 0; c < kUserValueColumns; ++c) {
            const int opened = StoredColumnWidth(layout, g, c).value_or(kDefaultColumnWidths[static_cast<std::size_t>(c)]);
            StoreColumnWidth(layout, g, c, keptTwips(opened, grids_[static_cast<std::size_t>(g)]->columnWidth(c)));
        }
}

// The widest need decides. With a design width of 60 pixels, a header of 70 + 12 = 82, a longest
// choice of 90 + 12 = 102 and a choice box of 115, the column gets 115 + 1 = 116. Columns without
// choices stop at the larger of the first two.
int UserValueFrm::defaultColumnPixels(int grid, int column) const
{
    const QHeaderView* header = ValGrid(grid)->horizontalHeader();
    constexpr int kMargin = 12;
    int width = std::max(twipsToPixels(kDefaultColumnWidths[static_cast<std::size_t>(column)]),
                         header->fontMetrics().horizontalAdvance(UserValueHeaders(gridAt(grid)).at(column)) + kMargin);
    const QStringList choices = ChoiceItems(gridAt(grid), column);
    for (const QString& item : choices)
        width = std::max(width, ValGrid(grid)->fontMetrics().horizontalAdvance(item) + kMargin);
    if (choices.isEmpty())
        return width;
    // The choice box laid over a cell of the column shows its longest choice
    // beside its arrow and inside its frame; the box is a pixel narrower than the cell.
    int widest = 0;
    for (const QString& item : choices)
        widest = std::max(widest, valCbo_->fontMetrics().horizontalAdvance(item));
    QStyleOptionComboBox option;
    option.initFrom(valCbo_);
    option.frame = valCbo_->hasFrame();
    const QSize box = valCbo_->style()->sizeFromContents(
        QStyle::CT_ComboBox, &option, QSize(widest, valCbo_->fontMetrics().height()), valCbo_);
    return std::max(width, box.width() + 1);
}

// ---- the grids ----

shell::UserParList& UserValueFrm::listOf(UserGrid grid) const
{
    shell::ModelData& m = model_;
    return grid == UserGrid::ReWrite ? m.UserParReWrite : m.UserParActual;
}

// The current row counted from 1, so the widget's row 0 gives 1. 0 means that the grid has no
// current cell.
int UserValueFrm::currentListRow(UserGrid grid) const
{
    const QTableWidget* g = ValGrid(index(grid));
    return g->currentRow() < 0 ? 0 : g->currentRow() + 1;
}

void UserValueFrm::setCell(UserGrid grid, int row, int column, const QString& text)
{
    QTableWidget* g = ValGrid(index(grid));
    // Rows outside the grid are ignored. Callers rely on this when a list and its grid differ in
    // length, as when an editor outlives its row.
    if (row < 1 || row > g->rowCount())
        return;
    if (QTableWidgetItem* item = g->item(row - 1, column))
        item->setText(text);
    else
        g->setItem(row - 1, column, new QTableWidgetItem(text));
}

QString UserValueFrm::cellText(UserGrid grid, int row, int column) const
{
    const QTableWidgetItem* item = ValGrid(index(grid))->item(row - 1, column);
    return item ? item->text() : QString();
}

void UserValueFrm::fillRow(UserGrid grid, int entry)
{
    const shell::UserPar& e = listOf(grid)[entry];
    for (int c = 0; c < kUserValueColumns; ++c)
        setCell(grid, entry + 1, c, UserValueCellText(e, grid, c));
}

void UserValueFrm::Refresh_Form()
{
    for (UserGrid grid : {UserGrid::ReWrite, UserGrid::Actual}) {
        const shell::UserParList& list = listOf(grid);
        // The row count is set before the texts, because setCell() ignores rows the grid does not
        // have yet. Column widths survive the refresh.
        ValGrid(index(grid))->setRowCount(list.count());
        for (int i = 0; i < list.count(); ++i)
            fillRow(grid, i);
    }
}

void UserValueFrm::PaintCompareColors()
{
    const shell::ModelData& m = model_;
    const shell::ColorCode wanted =
        UserValueGridColor(m.UserParReWrite, m.UserParReWriteDevice, shared_.Online);
    QTableWidget* grid = ValGrid(index(UserGrid::ReWrite));
    // Painted just when the colour differs, so repeated calls with an unchanged comparison cost no
    // repaint.
    if (shell::BackgroundCode(*grid) != wanted)
        shell::PaintBackground(*grid, wanted);
}

// Rewrites the value column alone and leaves the other cells as they are. If the list has grown
// since the last Refresh_Form(), setCell() skips the entries that have no row yet.
void UserValueFrm::ShowActualValues()
{
    const shell::UserParList& actual = model_.UserParActual;
    for (int i = 0; i < actual.count(); ++i)
        setCell(UserGrid::Actual, i + 1, ValueColumn, ActualValueText(actual[i]));
}

void UserValueFrm::ReWriteBtn_Click(int index)
{
    index == 0 ? addRow(UserGrid::ReWrite) : deleteRow(UserGrid::ReWrite);
}

void UserValueFrm::Actualbtn_Click(int index)
{
    index == 0 ? addRow(UserGrid::Actual) : deleteRow(UserGrid::Actual);
}

// An open edit has to be stored before the list changes, because editRow_ would point at a
// different entry once a row is inserted above it. The list and the grid then get the new row at
// the same place. For the writeable list the device's copy is passed along too.
void UserValueFrm::addRow(UserGrid grid)
{
    // A button press takes the focus from an open editor first.
    ValGridEndEdit(index(editGrid_));
    hideChoiceEditor();
    shared_.WorkspaceChanged = true;
    shell::UserParList* device = grid == UserGrid::ReWrite ? &model_.UserParReWriteDevice : nullptr;
    QTableWidget* g = ValGrid(index(grid));
    const int row = AddUserValue(listOf(grid), device, currentListRow(grid));
    g->insertRow(row - 1);
    const shell::UserPar& entry = listOf(grid)[row - 1];
    // The new row shows blanks up to the unit column; the columns after it show what the new entry
    // holds.
    for (int c = 0; c < kUserValueColumns; ++c)
        setCell(grid, row, c, c <= UnitColumn ? QString() : UserValueCellText(entry, grid, c));
    g->setCurrentCell(row - 1, std::max(0, g->currentColumn()));
    g->setFocus();
}

void UserValueFrm::deleteRow(UserGrid grid)
{
    ValGridEndEdit(index(editGrid_));
    hideChoiceEditor();
    shared_.WorkspaceChanged = true;
    shell::UserParList* device = grid == UserGrid::ReWrite ? &model_.UserParReWriteDevice : nullptr;
    const int row = currentListRow(grid);
    // The grid loses its row just when the list did, so the two stay aligned. With no current cell
    // the row passed is 0.
    if (DeleteUserValue(listOf(grid), device, row))
        ValGrid(index(grid))->removeRow(row - 1);
    ValGrid(index(grid))->setFocus();
}

// ---- cell editing ----

void UserValueFrm::placeEditor(QWidget* editor, UserGrid grid, bool fullHeight)
{
    // Lays an editor over the cell noted in editRow_ and editColumn_, which must be set before the
    // call. The cell's rectangle is relative to the grid's viewport and is mapped to the window,
    // the editor's parent. The line edit fills the cell's height, while the choice box keeps the
    // height it asks for.
    QTableWidget* g = ValGrid(index(grid));
    const QTableWidgetItem* item = g->item(editRow_ - 1, editColumn_);
    if (!item)
        return;
    const QRect cell = g->visualItemRect(item);
    const QPoint at = g->viewport()->mapTo(this, cell.topLeft());
    // One twip short of the cell on each side, as the design places it; at least a pixel less.
    const int width = std::max(1, cell.width() - 1);
    const int height = fullHeight ? std::max(1, cell.height() - 1) : editor->sizeHint().height();
    editor->setGeometry(at.x(), at.y(), width, height);
    editor->raise();
}

void UserValueFrm::ValGridBeginEdit(int gridIndex)
{
    const UserGrid grid = gridAt(gridIndex);
    QTableWidget* g = ValGrid(gridIndex);
    const int column = g->currentColumn();
    const CellEditor editor = EditorOf(grid, column);
    if (grid == UserGrid::Actual && column == ValueColumn)
        return;
    shared_.WorkspaceChanged = true;
    const int row = currentListRow(grid);
    if (row == 0 || editor == CellEditor::None)
        return;
    editGrid_ = grid;
    editRow_ = row;
    editColumn_ = column;
    // Scrolling has to come before the editor is placed and shown. The scroll bars call
    // focusGrid(), which would close an editor that is already open, and the cell's rectangle is
    // final just after the scroll.
    g->scrollToItem(g->item(row - 1, column));
    if (editor == CellEditor::Text) {
        valTxt_->setText(cellText(grid, row, column));
        placeEditor(valTxt_, grid, true);
        valTxt_->setEnabled(true);
        valTxt_->show();
        valTxt_->setFocus();
        valTxt_->selectAll();
        return;
    }
    // The choice box is filled while it is disabled: setting its text takes no choice.
    valCbo_->setEnabled(false);
    valCbo_->clear();
    valCbo_->addItems(ChoiceItems(grid, column));
    // The cell text is first brought to the form used in the choice list, so that findText() can
    // match it. If nothing matches, the index is -1 and the box opens with no choice selected.
    const QString shown = NormalChoiceText(grid, column, cellText(grid, row, column));
    setCell(grid, row, column, shown);
    valCbo_->setCurrentIndex(valCbo_->findText(shown));
    placeEditor(valCbo_, grid, false);
    valCbo_->setEnabled(true);
    valCbo_->show();
    valCbo_->setFocus();
}

// Stores the open text edit and closes the line edit. The argument is not used, as the target is
// the one noted when the edit began. Many signals lead here, and with the line edit hidden the
// call does nothing, so repeated calls are harmless. When StoreCellText() returns nothing, the
// cell keeps its old text.
void UserValueFrm::ValGridEndEdit(int)
{
    if (valTxt_->isHidden())
        return;
    const QString text = valTxt_->text();
    shell::UserParList& list = listOf(editGrid_);
    // The list may have been replaced under the editor (a workspace loaded).
    if (editRow_ >= 1 && editRow_ <= list.count()) {
        if (const auto stored = StoreCellText(list[editRow_ - 1], editGrid_, editColumn_, text)) {
            setCell(editGrid_, editRow_, editColumn_, stored->cell);
            if (stored->valueCell)
                setCell(editGrid_, editRow_, ValueColumn, *stored->valueCell);
        }
    }
    hideTextEditor();
}

void UserValueFrm::hideTextEditor()
{
    valTxt_->hide();
    valTxt_->setEnabled(false);
}

void UserValueFrm::hideChoiceEditor()
{
    valCbo_->hide();
    valCbo_->setEnabled(false);
}

void UserValueFrm::focusGrid(UserGrid grid)
{
    ValGrid(index(grid))->setFocus();
    // What the grid's taking the focus does, also where no focus event comes
    // (the window not active): the choice box closes, an open edit ends.
    hideChoiceEditor();
    // With a text edit open, editGrid_ stays as it is. If the actual values are scrolled while a
    // writeable cell is being edited, the text still goes to the writeable list.
    editGrid_ = valTxt_->isHidden() ? grid : editGrid_;
    ValGridEndEdit(index(grid));
}

// Goes right, then to the first column of the next row, and stays put on the last cell. The cell
// change already stores an open text edit; on the last cell no change comes, and focusGrid()
// stores it instead.
void UserValueFrm::moveToNextCell()
{
    QTableWidget* g = ValGrid(index(editGrid_));
    const int row = g->currentRow();
    const int column = g->currentColumn();
    if (column < kUserValueColumns - 1)
        g->setCurrentCell(row, column + 1);
    else if (row < g->rowCount() - 1)
        g->setCurrentCell(row + 1, 0);
    focusGrid(editGrid_);
}

// A disabled box takes no choice, which keeps the filling in ValGridBeginEdit() from being stored.
// The list is written just if the row still exists in it.
void UserValueFrm::takeChoice()
{
    if (!valCbo_->isEnabled())
        return;
    const QString choice = valCbo_->currentText();
    setCell(editGrid_, editRow_, editColumn_, choice);
    shell::UserParList& list = listOf(editGrid_);
    if (editRow_ >= 1 && editRow_ <= list.count())
        StoreChoice(list[editRow_ - 1], editGrid_, editColumn_, choice);
    moveToNextCell();
}

// ---- keys ----

bool UserValueFrm::gridKey(UserGrid grid, QKeyEvent* key)
{
    QTableWidget* g = ValGrid(index(grid));
    if (key->modifiers() & Qt::ControlModifier) {
        if (key->key() == Qt::Key_C) {
            QClipboard* clipboard = QGuiApplication::clipboard();
            clipboard->clear();
            const QTableWidgetItem* item = g->currentItem();
            clipboard->setText(item ? item->text() : QString());
            return true;
        }
        if (key->key() == Qt::Key_V) {
            if (currentListRow(grid) >= 1) {
                // The pasted text goes into the cell first, because the edit opened next starts
                // from the cell's text. In a text column the list gets it when that edit ends.
                setCell(grid, currentListRow(grid), g->currentColumn(), QGuiApplication::clipboard()->text());
                ValGridBeginEdit(index(grid));
            }
            return true;
        }
        return false;
    }
    // Alt combinations are passed on. Otherwise Alt+A, the shortcut of "Add new", could start an
    // edit with the letter a.
    if (key->modifiers() & Qt::AltModifier)
        return false;
    if (isEnter(key) || key->key() == Qt::Key_Insert) {
        ValGridBeginEdit(index(grid));
        return true;
    }
    if (key->key() == Qt::Key_Delete) {
        ValGridBeginEdit(index(grid));
        valTxt_->clear();
        return true;
    }
    const QString typed = key->text();
    // Keys without a single printable character, such as the arrows and Tab, go on to the grid,
    // which moves the current cell. Character 8 is Backspace.
    if (typed.size() != 1 || (!typed[0].isPrint() && typed[0] != QChar(8)))
        return false;
    if (StartsCellEdit(typed[0])) {
        ValGridBeginEdit(index(grid));
        if (!valTxt_->isHidden()) {
            // Backspace opens the edit on an empty text.
            valTxt_->setText(typed[0] == QChar(8) ? QString() : typed);
            // ValGridBeginEdit() selects the old text, and the typed character replaces it with
            // the caret at its end. Typing 7 and then 5 on a cell showing 120 gives 75.
            valTxt_->end(false);
        }
    }
    // Characters that start no edit are taken as well, so the table's own search by typed letters
    // does not move the current cell.
    return true;
}

bool UserValueFrm::textEditorKey(QKeyEvent* key)
{
    QTableWidget* g = ValGrid(index(editGrid_));
    // Up and Down store the edit through focusGrid() and then move one row within the same column;
    // on the first or last row the current cell stays.
    if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
        focusGrid(editGrid_);
        QCoreApplication::processEvents();
        const int row = g->currentRow();
        if (key->key() == Qt::Key_Down && row < g->rowCount() - 1)
            g->setCurrentCell(row + 1, g->currentColumn());
        else if (key->key() == Qt::Key_Up && row > 0)
            g->setCurrentCell(row - 1, g->currentColumn());
        return true;
    }
    if (isEnter(key)) {
        moveToNextCell();
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        // Hiding the line edit first discards the text: ValGridEndEdit(), called by focusGrid(),
        // then finds no open edit and stores nothing.
        hideTextEditor();
        focusGrid(editGrid_);
        return true;
    }
    return false;
}

bool UserValueFrm::choiceEditorKey(QKeyEvent* key)
{
    if (isEnter(key)) {
        takeChoice();
        return true;
    }
    // Escape belongs to the choice box: it neither closes the window nor takes a choice.
    return key->key() == Qt::Key_Escape;
}

bool UserValueFrm::keepsEscape(const QWidget* control) const
{
    return control == valTxt_ || control == valCbo_ || ChildWindow::keepsEscape(control);
}

// F1 pressed in an editor arrives here, as the editors' key handlers pass it on. For the grids and
// buttons eventFilter() has already answered it.
void UserValueFrm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        showHelp(focusWidget());
        return;
    }
    ChildWindow::keyPressEvent(event);
}

// Sees the events of both grids, the buttons and both editors before they do. Focus events are
// acted on but passed on with false, so the controls still handle them. Of the key events, each
// editor's go to its own handler first, then F1 is answered, and the rest go to gridKey() if a
// grid has them.
bool UserValueFrm::eventFilter(QObject* watched, QEvent* event)
{
    auto* control = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::FocusIn) {
        for (int i = 0; i < 2; ++i)
            if (watched == grids_[static_cast<std::size_t>(i)]) {
                // When no text edit is open, the grid taking the focus becomes the editing grid.
                // With one open, the edit's own grid must stay noted until the text is stored.
                if (valTxt_->isHidden())
                    editGrid_ = gridAt(i);
                ValGridEndEdit(i);
            }
        return false;
    }
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (watched == valTxt_)
            ValGridEndEdit(index(editGrid_));
        else if (watched == valCbo_ && reason != Qt::PopupFocusReason && !QApplication::activePopupWidget())
            hideChoiceEditor();   // its own list dropping down keeps it open
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return ChildWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == valTxt_)
        return textEditorKey(key);
    if (watched == valCbo_)
        return choiceEditorKey(key);
    // The window sees F1 before its other controls.
    if (key->key() == Qt::Key_F1) {
        showHelp(control);
        return true;
    }
    for (int i = 0; i < 2; ++i)
        if (watched == grids_[static_cast<std::size_t>(i)])
            return gridKey(gridAt(i), key);
    return false;
}

bool UserValueFrm::focusNextPrevChild(bool next)
{
    // An editor closing while it has the focus hands it back to the grid it
    // edits; passed on down the focus chain it would land on the upper grid
    // whichever grid was edited, and the next keys would edit that one.
    QWidget* focused = focusWidget();
    // Qt calls this for Tab and also when the widget with the focus is hidden or disabled. An
    // editor that is still visible and enabled means an ordinary Tab, which the base class
    // handles.
    if ((focused == valTxt_ || focused == valCbo_) && !(focused->isVisible() && focused->isEnabled())) {
        ValGrid(index(editGrid_))->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return ChildWindow::focusNextPrevChild(next);
}

// ---- help ----

void UserValueFrm::showHelp(QWidget* control)
{
    const int topic = shell::helpTopicOf(control);
    // Topic 0 stands for a control without help, and nothing is shown for it.
    if (topic == 0 || !control)
        return;
    QWhatsThis::showText(control->mapToGlobal(control->rect().center()), UserValueHelpText(topic), control);
}

void UserValueFrm::Whatthishelpbtn_Click()
{
    QWhatsThis::enterWhatsThisMode();
}

} // namespace korvane::monitor
