/*
 * Builds the modal window for editing message definitions and moves data between its controls and
 * two models: editor_ for the definitions and values_ for the rows of the shown one. After each
 * change to the models the controls are filled again from them, so the models hold the truth and
 * the widgets only mirror it. Keys, focus changes and mouse entry pass through one event filter,
 * which decides when typed text is taken over, dropped or refused. Cell edits use a text box or a
 * choice list laid over the table, and the table must be synced to values_ before an operation on
 * its cells.
 */
#include "recorder/windows/rec_msg_def_frm.h"

#include "shell/core/file_paths.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/twips.h"
#include "shell/ui/ui_service.h"
#include "shell/ui/window_services.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QTimer>

namespace korvane::recorder {

namespace {

// Name of the dynamic property that carries a control's status line text; eventFilter reads it
// when the mouse enters the control.
const char* const kStatusText = "statusText";

struct ButtonText {
    const char* caption;
    const char* toolTip;
    const char* status;
};
// The position of an entry is its Button value, since the constructor and Btn_Click use the same
// number: entry 4 is "&Ok" and OkBtn is 4. Reorder both together.
const ButtonText buttonTexts[] = {
    {"New Msg-ID", "Press \"New Msg-ID\" to add a new Message-ID to the combo box", "Add a new Message-ID to the list"},
    {"Del Msg-ID", "Press \"Del Msg-ID\" to delete the selected Message-ID from the combo box",
     "Delete selected Message-ID from list"},
    {"&New value", "Press \"New value\" to add a new row(value) to the grid", "Add a new value definition"},
    {"&Delete value", "Press \"Delete value\" to delete the selected row(s)(value()s) from grid",
     "Delete value definitions"},
    {"&Ok", "Press \"Ok\" to accept all changes and close the window", "Accept changes and close window"},
    {"&Abort", "", "Do not accept changes and close window"},
    {"Add Messages to a File...", "Add all definition in the combo box to a file (append)",
     "Add Definitions to an existing file"},
    {"Load...", "Load Message Definitions from a file", "Load Message Definitions"},
    {"Save...", "Save all definition to a file", "Save Message Definitions"},
};

// Widths are in twips (1/1440 inch) and are converted with the grid's font metrics when the
// columns are set up.
struct ColumnText {
    const char* header;
    int twips;
};
// Entries follow the column numbers of ValueGrid, because the constructor indexes this table with
// the same c it gives to the grid.
const ColumnText columnTexts[ValueGrid::ColumnCount] = {
    {"Name", 2350}, {"From", 500},  {"To", 500},    {"Type", 800},  {"Factor", 800},
    {"Offset", 800}, {"Unit", 800}, {"Scale", 800}, {"Graph", 800},
};

// Characters that start a cell edit when typed on the grid.
const QString editStarters = QStringLiteral(
    "0123456789.,+-*/<>=?!;:\\\u00a6'\u00b4~^@#\u00e7\u00a7$\u00a3\u00b0abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");

// Checks plain ASCII ranges, so 'f' and 'F' pass while 'g' and digits of other scripts do not.
bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

void setStatusText(QWidget* widget, const char* text) { widget->setProperty(kStatusText, QString::fromUtf8(text)); }

// The user types at most this many characters of a name; a longer one
// loaded from a file (up to 80) stays whole in the box.
constexpr int kTypedNameLength = 25;

} // namespace

// Creates the controls and their connections only. Their contents come later from showEvent
// through Form_Load, so nothing here reads the definitions.
RecMsgDefFrm::RecMsgDefFrm(RecorderState& state, QWidget* parent)
    : QDialog(parent)
    , state_(state)
    , editor_(state.definitions, state.RecMsgDefPath)
    , values_(state.definitions)
{
    setObjectName(shell::formName(shell::FormId::RecMsgDefFrm));
    setWindowTitle(QStringLiteral("Record message definition"));
    setModal(true);
    auto* layout = new QGridLayout(this);

    list_ = new QComboBox(this);
    list_->setObjectName(QStringLiteral("RecMsgDefCbo"));
    list_->setToolTip(QStringLiteral("Select a Message-ID you want to edit values!"));
    setStatusText(list_, "Select ID to prepare");
    connect(list_, &QComboBox::activated, this, &RecMsgDefFrm::listChosen);
    layout->addWidget(new QLabel(QStringLiteral("List of defined Msg-ID's"), this), 0, 0);
    layout->addWidget(list_, 1, 0);

    const char* boxLabels[] = {"ID (Hex)", "Name"};
    const char* boxTips[] = {"Message ID of the selected one ", "User defined name of the selected Message-ID"};
    const char* boxStatus[] = {"Message-ID", "Name of the Message-ID"};
    for (int i = 0; i < 2; ++i) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("RecMsgDefTxt(%1)").arg(i));
        // Eight hexadecimal digits reach up to FFFFFFFF, which is 32 bits. The name limit set here
        // is raised by fillBoxes when a longer name is shown.
        box->setMaxLength(i == 0 ? 8 : kTypedNameLength);
        box->setToolTip(QString::fromUtf8(boxTips[i]));
        setStatusText(box, boxStatus[i]);
        layout->addWidget(new QLabel(QString::fromUtf8(boxLabels[i]), this), 0, 1 + i);
        layout->addWidget(box, 1, 1 + i);
        boxes_[static_cast<std::size_t>(i)] = box;
    }

    grid_ = new QTableWidget(0, ValueGrid::ColumnCount, this);
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->setToolTip(QStringLiteral(
        "Press \"Enter\" or \"DoubleClick\" to edit values / (\"Ctrl-C\"=copy/\"Ctr-V\"=insertl) "));
    setStatusText(grid_, "Defined values of the selected Message-ID");
    // Qt's own in-place editing is off, because OpenCellEditor places its own text box or list
    // over the cell.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One rectangular block at most can be selected, which lets syncGridSelection describe it by
    // two opposite corners.
    grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid_->verticalHeader()->hide();
    // The type and graph columns take the cell editor's choice list with its longest entry whole.
    QStyleOptionComboBox choice;
    choice.initFrom(grid_);
    const int choiceText = std::max(grid_->fontMetrics().horizontalAdvance(GetViewAsCode(0)),
                                    grid_->fontMetrics().horizontalAdvance(GetGrSignCode(2)));
    // The style adds the frame and arrow of a combo box to the bare text size, so the result is
    // the full width the list needs over a cell.
    const int choiceWidth = grid_->style()
                                ->sizeFromContents(QStyle::CT_ComboBox, &choice,
                                                   QSize(choiceText, grid_->fontMetrics().height()), grid_)
                                .width();
    int columnsWidth = 0;
    for (int c = 0; c < ValueGrid::ColumnCount; ++c) {
        grid_->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(columnTexts[c].header)));
        int width = shell::twipsToPixels(columnTexts[c].twips, grid_->fontMetrics());
        if (c == ValueGrid::TypeColumn || c == ValueGrid::GraphColumn)
            width = std::max(width, choiceWidth);
        // Numbers in the exponent form ("-1.000E+8") on one line.
        if (c == ValueGrid::FactorColumn || c == ValueGrid::OffsetColumn || c == ValueGrid::ScaleColumn)
            width = std::max(width, grid_->fontMetrics().horizontalAdvance(QStringLiteral("-1.000E+8")) + 12);
        grid_->setColumnWidth(c, width);
        columnsWidth += width;
    }
    // Every column in sight without sideways scrolling.
    grid_->setMinimumWidth(columnsWidth + 2 * grid_->frameWidth()
                           + grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid_));
    // Keeps the current cell of values_ in step with the table. The filling_ check ignores moves
    // made by the code itself while it refills or repositions the grid.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int column, int oldRow, int oldColumn) {
        if (filling_)
            return;
        // With a text edit still open, values_ is first pointed back at the cell being left, so
        // the text is stored there and not in the newly chosen cell. Table rows count from 0 and
        // those of values_ from 1, hence the + 1.
        if (cellTextOpen_) {
            values_.setCurrent(oldRow + 1, oldColumn);
            commitCellText();
        }
        values_.setCurrent(row + 1, column);
    });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { OpenCellEditor(); });
    // An open editor does not scroll with the table. Moving the focus to the grid makes
    // eventFilter commit and hide it before it would lie over the wrong row.
    connect(grid_->verticalScrollBar(), &QAbstractSlider::valueChanged, this, [this] { grid_->setFocus(); });
    layout->addWidget(new QLabel(QStringLiteral("Definition of message data"), this), 2, 0);
    layout->addWidget(grid_, 3, 0, 1, 4);

    cellText_ = new QLineEdit(this);
    cellText_->setObjectName(QStringLiteral("gridtxt"));
    cellText_->hide();
    cellList_ = new QComboBox(this);
    cellList_->setObjectName(QStringLiteral("gridcbo"));
    cellList_->hide();
    // A choice is stored as soon as it is made, so closing the list later has nothing left to
    // save.
    connect(cellList_, &QComboBox::activated, this, [this](int position) {
        values_.choose(position);
        fillGrid();
    });

    for (int i = 0; i < 9; ++i) {
        const ButtonText& t = buttonTexts[i];
        auto* button = new QPushButton(QString::fromUtf8(t.caption), this);
        button->setObjectName(QStringLiteral("Btn(%1)").arg(i));
        button->setToolTip(QString::fromUtf8(t.toolTip));
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then
        // click one of them while the user is editing.
        button->setAutoDefault(false);
        setStatusText(button, t.status);
        connect(button, &QPushButton::clicked, this, [this, i] { Btn_Click(i); });
        buttons_[static_cast<std::size_t>(i)] = button;
    }
    layout->addWidget(buttons_[NewIdBtn], 1, 3);
    layout->addWidget(buttons_[DelIdBtn], 2, 3);
    auto* valueButtons = new QHBoxLayout;
    valueButtons->addWidget(buttons_[NewValueBtn]);
    valueButtons->addWidget(buttons_[DeleteValueBtn]);
    valueButtons->addStretch();
    layout->addLayout(valueButtons, 4, 0, 1, 4);
    auto* bottom = new QHBoxLayout;
    for (Button b : {AddToFileBtn, LoadBtn, SaveBtn, OkBtn, AbortBtn})
        bottom->addWidget(buttons_[b]);
    layout->addLayout(bottom, 5, 0, 1, 4);

    // Must come after all controls exist, since findChildren returns only those created so far. A
    // control added below this loop would get no status text or key handling from eventFilter.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    installEventFilter(this);
    shell::ArrowKeyNavigator::install(this);
}

// Spontaneous show events come from the window system, for example on restoring a minimized
// window. Loading again then would reopen the edit copy in the middle of an edit, so only a show
// made by the program does it.
void RecMsgDefFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    active_ = true;
    Form_Load();
}

// Both accept() and reject() end here, so the window becomes inactive and open cell editors are
// dropped whichever way it closes. Text still in the cell box at this point is not stored.
void RecMsgDefFrm::done(int result)
{
    active_ = false;
    closeCellEditors();
    QDialog::done(result);
}

// Opens the edit copy before anything is shown, because ShowMsgDefinition reads all its contents
// from editor_.
void RecMsgDefFrm::Form_Load()
{
    editor_.open();
    closeCellEditors();
    ShowMsgDefinition();
    buttons_[OkBtn]->setFocus();
}

// Refills every control from the models. values_ has to be pointed at the shown definition before
// fillGrid reads its cells. With no definition shown, the boxes, grid and the buttons that need
// one are disabled.
void RecMsgDefFrm::ShowMsgDefinition()
{
    showList();
    fillBoxes();
    const bool shown = editor_.shown() != nullptr;
    values_.show(editor_.editIndex());
    fillGrid();
    grid_->setEnabled(shown);
    buttons_[DelIdBtn]->setEnabled(shown);
    buttons_[NewValueBtn]->setEnabled(shown);
    // Row 0 of values_ is not a value row, so a count of 1 means there is nothing to delete.
    buttons_[DeleteValueBtn]->setEnabled(values_.rowCount() > 1);
    setWindowTitle(editor_.caption());
}

// Rebuilds the list from the editor's entries and selects by list position, the same number
// listChosen hands back to the editor. filling_ is held meanwhile so that listChosen would ignore
// the change.
void RecMsgDefFrm::showList()
{
    filling_ = true;
    list_->clear();
    for (const DefinitionEditor::Entry& entry : editor_.entries())
        list_->addItem(entry.text, entry.index);
    list_->setCurrentIndex(editor_.selected());
    list_->setEnabled(!editor_.entries().empty());
    filling_ = false;
}

// Shows the identifier and name held by the editor and remembers them in savedText_, which Escape
// restores. The length limit must grow before setText, which would cut the text to the old limit:
// a name of 40 characters sets it to 40, one of 10 puts it back to 25.
void RecMsgDefFrm::fillBoxes()
{
    const bool shown = editor_.shown() != nullptr;
    const QString texts[] = {editor_.identifierText(), editor_.nameText()};
    // A name longer than the user may type is given whole: the limit grows to it.
    boxes_[1]->setMaxLength(std::max<int>(kTypedNameLength, texts[1].size()));
    for (std::size_t i = 0; i < 2; ++i) {
        boxes_[i]->setText(texts[i]);
        boxes_[i]->setCursorPosition(0);
        boxes_[i]->setEnabled(shown);
        savedText_[i] = texts[i];
    }
}

// Copies values_ into the table, reusing existing items. The table has one row less than values_:
// a count of 4 gives table rows 0 to 2, filled from rows 1 to 3. filling_ stays set because
// changing rows and the current cell would otherwise run the cell change handler and overwrite the
// position in values_.
void RecMsgDefFrm::fillGrid()
{
    filling_ = true;
    const int rows = values_.rowCount() - 1;
    grid_->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < ValueGrid::ColumnCount; ++c) {
            QTableWidgetItem* item = grid_->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                grid_->setItem(r, c, item);
            }
            item->setText(values_.cell(r + 1, c));
        }
    }
    grid_->setCurrentCell(values_.currentRow() - 1, values_.currentColumn());
    filling_ = false;
}

// Hands the table's current cell and selection to values_, and has to run before an operation that
// works on them. With no current cell the row becomes 0, which OpenCellEditor treats as nothing to
// edit.
void RecMsgDefFrm::syncGridSelection()
{
    const int row = grid_->currentRow();
    const int column = grid_->currentColumn();
    values_.setCurrent(row + 1, std::max(column, 0));
    for (const QTableWidgetSelectionRange& range : grid_->selectedRanges()) {
        if (row < range.topRow() || row > range.bottomRow() || column < range.leftColumn()
            || column > range.rightColumn())
            continue;
        // The current cell is taken as one corner and the opposite one is passed on. With table
        // rows 1 to 3 and columns 0 to 2 selected and the current cell at row 1, column 2, values_
        // gets row 2, column 2 as current and row 4, column 0 as the other end.
        values_.selectTo((row == range.topRow() ? range.bottomRow() : range.topRow()) + 1,
                         column == range.leftColumn() ? range.rightColumn() : range.leftColumn());
    }
}

// The reverse of syncGridSelection: moves the table to the cell that values_ has made current,
// with filling_ set so the move is not reported back.
void RecMsgDefFrm::showGridCurrent()
{
    filling_ = true;
    grid_->setCurrentCell(values_.currentRow() - 1, values_.currentColumn());
    filling_ = false;
}

void RecMsgDefFrm::listChosen(int position)
{
    if (filling_)
        return;
    editor_.select(position);
    ShowMsgDefinition();
}

void RecMsgDefFrm::Btn_Click(int index)
{
    switch (index) {
    case NewIdBtn:
        // When the editor adds nothing, the window stays as it is. Otherwise the focus goes to the
        // identifier box, where the FocusIn handling selects the whole text for overtyping.
        if (editor_.addDefinition()) {
            ShowMsgDefinition();
            boxes_[0]->setFocus();
        }
        break;
    case DelIdBtn:
        editor_.deleteDefinition();
        ShowMsgDefinition();
        break;
    case NewValueBtn:
        // The new row is placed relative to the current one, so the table's position has to reach
        // values_ first.
        syncGridSelection();
        if (values_.addValueRow(values_.currentRow())) {
            fillGrid();
            buttons_[DeleteValueBtn]->setEnabled(true);
            grid_->setFocus();
        }
        break;
    case DeleteValueBtn:
        syncGridSelection();
        values_.deleteSelectedRows();
        fillGrid();
        buttons_[DeleteValueBtn]->setEnabled(values_.rowCount() > 1);
        grid_->setFocus();
        break;
    case OkBtn:
        // The edit copy is written back before the window closes. Abort skips this step, so its
        // changes do not reach the recording.
        editor_.commit();
        accept();
        break;
    case AbortBtn:
        reject();
        break;
    case AddToFileBtn:
    case LoadBtn:
    case SaveBtn:
        chooseFile(static_cast<Button>(index));
        break;
    default:
        break;
    }
}

// Runs the file dialog for Load, Save or Add and passes the chosen path to the editor. Cancelling
// leaves everything untouched; otherwise the window is refilled after any of the three.
void RecMsgDefFrm::chooseFile(Button button)
{
    shell::FileDialogRequest request;
    const QString& fileName = state_.RecMsgDefPath;
    request.fileName = shell::FileNameOfPath(fileName);
    // Starts in the folder of the last definition file if that file still exists, else in the
    // program's current directory.
    request.initialDir = shell::FileExists(fileName) ? shell::DirectoryOfPath(fileName) : QDir::currentPath();
    request.pathMustExist = true;
    if (button == LoadBtn) {
        request.mode = shell::FileDialogRequest::Mode::Open;
        request.title = QStringLiteral("Load Record Msg Definition File");
        request.filter = QStringLiteral("Record Msg Definition File (*.mdf)|*.mdf");
        request.fileMustExist = true;
    } else if (button == SaveBtn) {
        request.mode = shell::FileDialogRequest::Mode::Save;
        request.title = QStringLiteral("Save Record Msg Definition File");
        request.filter = QStringLiteral("Record Msg Definition File (*.mdf)|*.mdf");
    } else {
        request.mode = shell::FileDialogRequest::Mode::Save;
        request.title = QStringLiteral("Add to a Msg Definition File");
        request.filter = QStringLiteral("Msg Definition File (*.mdf)|*.mdf");
        // Definitions are appended here, so unlike Save this asks for a file that already exists.
        request.fileMustExist = true;
    }
    const std::optional<QString> chosen = shell::ui().fileDialog(request);
    if (!chosen)
        return;
    if (button == LoadBtn)
        editor_.loadFile(*chosen);
    else if (button == SaveBtn)
        editor_.saveFile(*chosen);
    else
        editor_.appendToFile(*chosen);
    ShowMsgDefinition();
}

// Lays the editor over the current cell: a choice list for the type and graph columns, where typed
// is ignored, and the text box for the others. Nothing opens when there is no current value cell.
void RecMsgDefFrm::OpenCellEditor(const QString* typed)
{
    syncGridSelection();
    const int row = values_.currentRow();
    const int column = values_.currentColumn();
    QTableWidgetItem* item = grid_->item(row - 1, column);
    if (row < 1 || !item)
        return;
    // The item's rectangle is relative to the grid's viewport, while both editors are children of
    // the window, so it is moved into window coordinates.
    const QRect cell = grid_->visualItemRect(item).translated(grid_->viewport()->mapTo(this, QPoint(0, 0)));
    if (column == ValueGrid::TypeColumn || column == ValueGrid::GraphColumn) {
        cellList_->clear();
        if (column == ValueGrid::TypeColumn)
            cellList_->addItems({GetViewAsCode(0), GetViewAsCode(1)});
        else
            cellList_->addItems({GetGrSignCode(0), GetGrSignCode(1), GetGrSignCode(2)});
        // An item text that is not among the entries gives -1, which leaves the list without a
        // selection.
        cellList_->setCurrentIndex(cellList_->findText(item->text()));
        cellList_->setGeometry(cell.left(), cell.top(), cell.width(), cellList_->sizeHint().height());
        cellList_->show();
        cellList_->raise();
        cellList_->setFocus();
        return;
    }
    cellText_->setGeometry(cell);
    cellText_->setText(typed ? *typed : item->text());
    cellTextOpen_ = true;
    cellText_->show();
    cellText_->raise();
    cellText_->setFocus();
    // After a typed first character the cursor goes behind it so that typing continues. Otherwise
    // the whole text is selected and the next key replaces it.
    if (typed)
        cellText_->end(false);
    else
        cellText_->selectAll();
}

// Stores the open text in the current cell of values_ and shows the result. It may be called when
// nothing is open.
void RecMsgDefFrm::commitCellText()
{
    if (!cellTextOpen_)
        return;
    // Cleared before hide(), because hiding a focused box sends FocusOut, which calls this method
    // again; the second call then returns at once.
    cellTextOpen_ = false;
    values_.commitText(cellText_->text());
    cellText_->hide();
    fillGrid();
}

// Drops the open text without storing it. The flag is cleared first so that the FocusOut caused by
// hiding finds nothing to commit.
void RecMsgDefFrm::closeCellEditors()
{
    cellTextOpen_ = false;
    cellText_->hide();
    cellList_->hide();
}

// Text is committed before the move, as it belongs to the cell that is still current. A choice
// from the list was already stored when it was made, so the list is only hidden.
void RecMsgDefFrm::afterCellEditorEnter()
{
    commitCellText();
    cellList_->hide();
    grid_->setFocus();
    values_.moveAfterEnter();
    showGridCurrent();
}

// Returns true to swallow the key. Enter and Escape stop here so the dialog does not act on them;
// Escape would otherwise close the window instead of restoring the box. In the identifier box 'A'
// passes and 'G' is swallowed, while Backspace passes because it is not printable.
bool RecMsgDefFrm::boxKey(int box, int key, const QString& text)
{
    QLineEdit* field = boxes_[static_cast<std::size_t>(box)];
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return true;
    if (key == Qt::Key_Escape) {
        field->setText(savedText_[static_cast<std::size_t>(box)]);
        return true;
    }
    // The identifier box takes hexadecimal digits only.
    return box == 0 && !text.isEmpty() && text[0].isPrint() && !isHexDigit(text[0]);
}

// Returns true when the key is used up; false lets the table handle it, as with the arrow keys.
bool RecMsgDefFrm::gridKey(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    if (modifiers & Qt::ControlModifier) {
        bool handled = false;
        if (key == Qt::Key_C) {
            syncGridSelection();
            QGuiApplication::clipboard()->setText(values_.copy());
            handled = true;
        } else if (key == Qt::Key_V) {
            syncGridSelection();
            values_.paste(QGuiApplication::clipboard()->text());
            fillGrid();
            grid_->setFocus();
            handled = true;
        }
        // Pasting can change the number of rows, so the button state is worked out again.
        buttons_[DeleteValueBtn]->setEnabled(values_.rowCount() > 1);
        return handled;
    }
    // Alt combinations belong to the button shortcuts, such as Alt+N, and must not start an edit
    // with that letter.
    if (modifiers & Qt::AltModifier)
        return false;
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        // An empty text, unlike a null pointer, opens the box cleared instead of with the cell's
        // contents.
        const QString empty;
        OpenCellEditor(&empty);
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Insert) {
        OpenCellEditor();
        return true;
    }
    if (text.size() == 1 && editStarters.contains(text[0])) {
        OpenCellEditor(&text);
        return true;
    }
    return false;
}

// Sees events before the watched control does. Returning true ends the event here; a key that is
// let through reaches the control as usual.
bool RecMsgDefFrm::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Enter && widget) {
        if (widget == this)
            shell::SetStatusText(QString());
        else if (const QVariant status = widget->property(kStatusText); status.isValid())
            shell::SetStatusText(status.toString());
    }
    for (int i = 0; i < 2; ++i) {
        if (watched != boxes_[static_cast<std::size_t>(i)])
            continue;
        if (event->type() == QEvent::FocusIn) {
            // Shows the text the editor holds before the user starts typing, and renews the copy
            // Escape goes back to.
            fillBoxes();
            // Typing replaces the whole text: after "New Msg-ID" the identifier box is full.
            QTimer::singleShot(0, boxes_[static_cast<std::size_t>(i)], &QLineEdit::selectAll);
        } else if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Switching to another window or opening a popup such as the context menu does not
            // count as leaving the box, so unfinished text is not taken over. After a real exit
            // the list and boxes show what the editor made of the text.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && editor_.shown()) {
                const QString text = boxes_[static_cast<std::size_t>(i)]->text();
                if (i == 0)
                    editor_.leaveIdentifierBox(text);
                else
                    editor_.leaveNameBox(text);
                showList();
                fillBoxes();
            }
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            return boxKey(i, key->key(), key->text());
        }
    }
    // Reaching the list by keyboard sends no mouse entry, so its status text is set here as well.
    if (watched == list_ && event->type() == QEvent::FocusIn)
        shell::SetStatusText(list_->property(kStatusText).toString());
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        return gridKey(key->key(), key->modifiers(), key->text());
    }
    // Whichever way the focus returns to the grid, text still open is stored. Escape avoids this
    // by closing the editors first.
    if (watched == grid_ && event->type() == QEvent::FocusIn)
        commitCellText();
    if (watched == cellText_) {
        if (event->type() == QEvent::FocusOut) {
            commitCellText();
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                afterCellEditorEnter();
                return true;
            case Qt::Key_Up:
            case Qt::Key_Down:
                commitCellText();
                grid_->setFocus();
                // Keeps the row between 1 and the last value row. With a count of 4, Down on row 3
                // gives 4 and is held at 3; Up on row 1 gives 0 and is held at 1.
                values_.setCurrent(std::clamp(values_.currentRow() + (key->key() == Qt::Key_Up ? -1 : 1), 1,
                                              values_.rowCount() - 1),
                                   values_.currentColumn());
                showGridCurrent();
                return true;
            case Qt::Key_Escape:
                // Has to come before the focus change, since the grid's FocusIn would commit the
                // text that Escape is meant to drop.
                closeCellEditors();
                grid_->setFocus();
                return true;
            default: {
                // The bit columns take digits only.
                const int column = values_.currentColumn();
                const QString text = key->text();
                // Only printable characters are checked, so Backspace and the cursor keys still
                // reach the text box.
                return (column == ValueGrid::FromColumn || column == ValueGrid::ToColumn) && !text.isEmpty()
                    && text[0].isPrint() && (text[0] < u'0' || text[0] > u'9');
            }
            }
        }
    }
    if (watched == cellList_) {
        // Opening the drop-down part takes the focus with a popup reason; hiding the list then
        // would remove it while the user is choosing.
        if (event->type() == QEvent::FocusOut
            && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            cellList_->hide();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                afterCellEditorEnter();
                return true;
            }
            // The focus change itself hides the list through the FocusOut branch above. An entry
            // already chosen stays stored.
            if (key == Qt::Key_Escape) {
                grid_->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace korvane::recorder
