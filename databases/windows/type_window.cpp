/*
 * Edits the records of one type database and lets the user pick a type for an axis. The editor's
 * schema supplies the captions, boxes and groups, so one window class serves both motors and
 * drives. The first show runs the exchange with the device, moves the editor to the caller's Type
 * and fills the list and boxes. Text goes to the editor when a box loses focus, and pick() hands
 * the type in before the dialog runs and reads it out afterwards.
 */
#include "databases/windows/type_window.h"

#include "databases/data_folder.h"
#include "databases/type_databases.h"
#include "databases/type_file_exchange.h"
#include "databases/type_name_rules.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/named_button.h"
#include "shell/ui/ui_service.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane::databases {

namespace {

// A column of labelled number boxes: label, box, unit.
QGridLayout* numberGrid()
{
    // The grid has no parent yet; the caller gives it an owner with setLayout or addLayout.
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    return grid;
}

} // namespace

TypeFrm::TypeFrm(TypeDatabase& db, const shell::ModelData& model, const shell::SharedState& shared, QWidget* parent)
    : QDialog(parent)
    , editor_(db)
    , model_(model)
    , shared_(shared)
{
    const TypeSchema& schema = editor_.schema();
    const QString noun = schema.noun;
    setObjectName(noun + QStringLiteral("Frm"));
    setWindowTitle(noun + QStringLiteral(" Data-Base"));
    setModal(true);

    list_ = new QComboBox(this);
    list_->setObjectName(noun + QStringLiteral("DBCbo"));
    list_->setToolTip(QStringLiteral("Choose ") + noun);
    list_->setMinimumContentsLength(16);
    // currentIndexChanged also fires when code changes the list, which is why fillList blocks the
    // list's signals.
    connect(list_, &QComboBox::currentIndexChanged, this, &TypeFrm::DBCbo_Change);

    // The position is the number Btn_Click switches on: 0 New, 1 Delete, 2 Copy, 3 Set New.
    const QString captions[] = {QStringLiteral("&New"), QStringLiteral("&Delete"), QStringLiteral("&Copy"),
                                QStringLiteral("&Set New %1 Type").arg(noun)};
    for (int i = 0; i < 4; ++i) {
        QPushButton* button = shell::namedButton(this, QStringLiteral("Btn%1").arg(i), captions[i]);
        connect(button, &QPushButton::clicked, this, [this, i] { Btn_Click(i); });
        buttons_.push_back(button);
    }

    // Slots are filled by box number while the layout is built. The description's slot stays
    // nullptr, so code using boxes_ must deal with that box separately.
    boxes_.assign(static_cast<std::size_t>(schema.boxCount), nullptr);
    auto makeBox = [this](int box) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Txt%1").arg(box));
        edit->installEventFilter(this);
        boxes_[static_cast<std::size_t>(box)] = edit;
        return edit;
    };
    description_ = new QPlainTextEdit(this);
    description_->setObjectName(QStringLiteral("Txt%1").arg(schema.descriptionBox));
    // Tab leaves the description, which commits it, instead of typing a tab character.
    description_->setTabChangesFocus(true);
    description_->installEventFilter(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(noun + QStringLiteral(" Type list"), this));
    top->addWidget(list_, 1);
    top->addWidget(buttons_[3]);
    auto* second = new QHBoxLayout;
    second->addWidget(new QLabel(noun + QStringLiteral(" Type"), this));
    second->addWidget(makeBox(schema.typeBox), 1);
    for (int i = 0; i < 3; ++i)
        second->addWidget(buttons_[static_cast<std::size_t>(i)]);

    // Ungrouped boxes on the left; the groups but the last in the middle,
    // over the description; the last group on the right.
    QStringList groups;
    // Groups keep the order in which the schema first names them. Of three groups, two go to the
    // middle column and the third to the right; a single group goes to the right.
    for (const NumberField& f : schema.numbers)
        if (!f.group.isEmpty() && !groups.contains(f.group))
            groups << f.group;
    auto* left = numberGrid();
    auto* middle = new QVBoxLayout;
    // Made only when there are groups: a layout never added to the window has no owner.
    QVBoxLayout* right = groups.isEmpty() ? nullptr : new QVBoxLayout;
    std::vector<QGridLayout*> groupGrids;
    for (int g = 0; g < groups.size(); ++g) {
        auto* frame = new QGroupBox(groups[g], this);
        auto* grid = numberGrid();
        frame->setLayout(grid);
        groupGrids.push_back(grid);
        (g + 1 < groups.size() ? middle : right)->addWidget(frame);
    }
    for (const NumberField& f : schema.numbers) {
        // A field without a group is not in the list, so indexOf gives -1 and the field goes to
        // the left grid.
        const int g = static_cast<int>(groups.indexOf(f.group));
        QGridLayout* grid = g < 0 ? left : groupGrids[static_cast<std::size_t>(g)];
        // The left grid is not in the window's layout yet and has no parent widget, so the dialog
        // is named as owner.
        QWidget* owner = g < 0 ? static_cast<QWidget*>(this) : grid->parentWidget();
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(f.label, owner), row, 0);
        // makeBox creates the box as a child of the dialog; adding it to a group's grid moves it
        // into that group box.
        grid->addWidget(makeBox(f.box), row, 1);
        grid->addWidget(new QLabel(f.unit, owner), row, 2);
    }
    // A stretching empty row below the last field keeps the fields together at the top.
    left->setRowStretch(left->rowCount(), 1);
    middle->addWidget(new QLabel(QStringLiteral("Description"), this));
    middle->addWidget(description_, 1);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(middle, 1);
    if (right) {
        right->addStretch(1);
        columns->addLayout(right);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(second);
    layout->addLayout(columns, 1);

    shell::ArrowKeyNavigator::install(this);
}

QLineEdit* TypeFrm::Txt(int box) const
{
    // at() throws for a number outside the schema's box count; the description's number gives
    // nullptr.
    return boxes_.at(static_cast<std::size_t>(box));
}

QWidget* TypeFrm::boxWidget(int box) const
{
    if (box == editor_.schema().descriptionBox)
        return description_;
    return Txt(box);
}

void TypeFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!activated_) {
        // Set before the call, so a show event arriving while Form_Activate runs does not start it
        // again.
        activated_ = true;
        Form_Activate();
    }
}

void TypeFrm::Form_Activate()
{
    // The exchange comes before reload, so the editor reads the database as the exchange left it
    // and moveTo searches those records. fillList is silent, hence the direct call of DBCbo_Change
    // at the end.
    TypeFileExchange(editor_.database(), workingFolder(typeDatabaseFolder()), model_, shared_).ActualizeFromDevice();
    editor_.reload();
    editor_.moveTo(Type);
    fillList();
    DBCbo_Change();
}

void TypeFrm::fillList()
{
    // Unblocked, addItems would select entry 0 and DBCbo_Change would move the editor to the first
    // record before currentIndex() is read below.
    const QSignalBlocker quiet(list_);
    list_->clear();
    list_->addItems(editor_.typeNames());
    list_->setCurrentIndex(editor_.currentIndex());
}

void TypeFrm::DBCbo_Change()
{
    // With nothing selected the index is -1; the editor stays where it is and is still shown.
    if (list_->currentIndex() >= 0)
        editor_.moveToIndex(list_->currentIndex());
    ShowRecord();
}

void TypeFrm::ShowRecord()
{
    for (int box = 0; box < editor_.schema().boxCount; ++box)
        showBox(box);
    buttons_[1]->setEnabled(!editor_.locked());
}

void TypeFrm::showBox(int box)
{
    const bool locked = editor_.locked();
    QWidget* widget = boxWidget(box);
    QPalette colours = widget->palette();
    // The colour comes from the dialog's palette, since the widget's own may still hold the one
    // set for a locked record.
    colours.setColor(QPalette::Base, palette().color(locked ? QPalette::Button : QPalette::Base));
    widget->setPalette(colours);
    if (box == editor_.schema().descriptionBox) {
        description_->setReadOnly(locked);
        // setPlainText resets the cursor and the undo history, so unchanged text is left alone.
        if (description_->toPlainText() != editor_.boxText(box))
            description_->setPlainText(editor_.boxText(box));
        return;
    }
    QLineEdit* edit = Txt(box);
    edit->setReadOnly(locked);
    edit->setText(editor_.boxText(box));
    // Only the box being typed in shows its text selected; the others show none.
    if (edit->hasFocus())
        edit->selectAll();
}

// Commits a box according to its kind: the description and the type name are filtered first, a
// number goes to the editor as typed. Numbers and names are then shown again from the editor.
void TypeFrm::Txt_LostFocus(int box)
{
    const TypeSchema& schema = editor_.schema();
    if (box == schema.descriptionBox) {
        const QString filtered = FilterTypeText(description_->toPlainText());
        if (filtered != description_->toPlainText())
            description_->setPlainText(filtered);
        editor_.commitDescription(filtered);
        return;
    }
    QLineEdit* edit = Txt(box);
    if (box != schema.typeBox) {
        editor_.commitNumber(box, edit->text());
        ShowRecord();
        return;
    }
    const QString filtered = FilterTypeText(edit->text());
    edit->setText(filtered);
    if (!editor_.locked()) {
        switch (editor_.commitType(filtered)) {
        case TypeEditor::NameChange::Empty:
            // The focus is still moving while this runs, so it is put back from the event loop
            // afterwards. With edit as context the call is dropped if the box is destroyed first.
            QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
            return;
        // Both results can change the names or the current record, so the list is filled again.
        case TypeEditor::NameChange::Renamed:
        case TypeEditor::NameChange::Existing:
            fillList();
            break;
        // The list stays as it is; ShowRecord below puts the editor's name back in the box.
        case TypeEditor::NameChange::Refused:
            break;
        }
    }
    ShowRecord();
}

void TypeFrm::Btn_Click(int index)
{
    switch (index) {
    case 0:
        editor_.New();
        break;
    case 1:
        editor_.Delete();
        break;
    case 2:
        editor_.Copy();
        break;
    default:
        // If the editor does not take the record, the window stays open with Type and SetNew
        // unchanged.
        if (editor_.Take(shared_.DeviceProfile)) {
            SetNew = true;
            Type = editor_.current()->type;
            accept();
        }
        return;
    }
    afterCommand();
}

void TypeFrm::afterCommand()
{
    // The list is filled from the reloaded editor without signals, so ShowRecord must be called
    // here.
    editor_.reload();
    fillList();
    ShowRecord();
    // Gaining the focus selects the text through the event filter, ready to be typed over.
    Txt(editor_.schema().typeBox)->setFocus();
}

bool TypeFrm::eventFilter(QObject* watched, QEvent* event)
{
    const TypeSchema& schema = editor_.schema();
    int box = -1;
    // Compared separately because the description's slot in boxes_ is nullptr.
    if (watched == description_)
        box = schema.descriptionBox;
    else
        for (int i = 0; i < schema.boxCount; ++i)
            if (watched == boxes_[static_cast<std::size_t>(i)])
                box = i;
    if (box < 0)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        if (box != schema.descriptionBox)
            showBox(box);
        break;
    case QEvent::FocusOut:
        Txt_LostFocus(box);
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            break;
        // Enter moves on to the next box (from the description to the list)
        // and takes the text of the box it was typed in.
        QWidget* next = box == schema.descriptionBox ? static_cast<QWidget*>(list_)
                        : box + 1 < schema.boxCount ? boxWidget(box + 1)
                                                    : static_cast<QWidget*>(list_);
        next->setFocus();
        // If the focus moved, FocusOut has already committed the text. The direct call covers a
        // next widget that did not get the focus, for example in an inactive window.
        if (!next->hasFocus())
            Txt_LostFocus(box);
        // Keeps Enter from the dialog, where it could press the default button.
        return true;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// Motor and drive windows pass on different databases, whose schemas shape the window.
MotorFrm::MotorFrm(const shell::ModelData& model, const shell::SharedState& shared, QWidget* parent)
    : TypeFrm(motorDatabase(), model, shared, parent)
{
}

DriveFrm::DriveFrm(const shell::ModelData& model, const shell::SharedState& shared, QWidget* parent)
    : TypeFrm(driveDatabase(), model, shared, parent)
{
}

namespace {

bool pick(TypeFrm& window, QString& type)
{
    // Must be set before the dialog runs, because Form_Activate looks up the record by it.
    window.Type = type;
    shell::ui().execDialog(window);
    // Copied back however the window closed. Only Set New changes Type, so after Esc the caller
    // gets its own text back; SetNew tells this from picking the same type again.
    type = window.Type;
    return window.SetNew;
}

} // namespace

bool PickMotorType(QWidget* parent, QString& type, const shell::ModelData& model, const shell::SharedState& shared)
{
    MotorFrm window(model, shared, parent);
    return pick(window, type);
}

bool PickDriveType(QWidget* parent, QString& type, const shell::ModelData& model, const shell::SharedState& shared)
{
    DriveFrm window(model, shared, parent);
    return pick(window, type);
}

} // namespace korvane::databases
