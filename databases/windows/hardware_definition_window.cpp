/*
 * Shows and edits one module's hardware definition in a modal dialog. OpenHardwareDefinition
 * builds the window, loads its session and runs the dialog only if the load succeeds; the show
 * event then copies the definition into the widgets. From then on the session's definition is the
 * state that counts: edits are written to it, and CheckHardwareDefinition then enables or disables
 * Send by it. Text boxes report through the event filter, lists and buttons through signals.
 */
#include "databases/windows/hardware_definition_window.h"

#include "comm/com_setup.h"
#include "databases/data_folder.h"
#include "databases/type_databases.h"
#include "databases/windows/type_window.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/named_button.h"
#include "shell/ui/ui_service.h"
#include "shell/ui/window_services.h"

#include <QComboBox>
#include <QDate>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::databases {

// Builds the widgets only; ShowHardwareDefinition fills in the values later. model_ and shared_
// are references, so the caller's objects must outlive the window.
HWdefineFrm::HWdefineFrm(comm::NodeList& nodes, shell::ModelData& model, shell::SharedState& shared,
                         QWidget* parent)
    : QDialog(parent)
    , model_(model)
    , shared_(shared)
    , session_(workingFolder(typeDatabaseFolder()), nodes, model, shared)
{
    setObjectName(QStringLiteral("HWdefineFrm"));
    setWindowTitle(QStringLiteral("Hardware Definition"));
    setModal(true);
    session_.showStatus = shell::SetStatusText;
    session_.searchDevice = [] {
        if (shell::WindowServices* services = shell::windowServices())
            services->SearchDevice(true);
    };

    module_ = new QComboBox(this);
    module_->setObjectName(QStringLiteral("ModuleCbo"));
    // ModuleCbo_Click reads the code from the item data, but ModuleCbo_GotFocus selects by
    // position, so the items must stand in the order that moduleEntryIndex counts in.
    for (const ModuleTypeEntry& entry : moduleTypeEntries())
        module_->addItem(entry.text, entry.code);
    // QComboBox selects the first item added to an empty list; -1 undoes that.
    module_->setCurrentIndex(-1);
    baudrate_ = new QComboBox(this);
    baudrate_->setObjectName(QStringLiteral("BaudrateCbo"));
    for (int i = 0; i < comm::BaudEntryCount; ++i)
        baudrate_->addItem(comm::BaudEntryText(i));
    axes_ = new QComboBox(this);
    axes_->setObjectName(QStringLiteral("AxesCbo"));
    axes_->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    for (QComboBox* list : {module_, baudrate_, axes_})
        list->installEventFilter(this);
    // activated comes from the user's choice and not from setCurrentIndex, so filling the lists
    // from the definition does not write back into it.
    connect(module_, &QComboBox::activated, this, &HWdefineFrm::ModuleCbo_Click);
    connect(baudrate_, &QComboBox::activated, this, &HWdefineFrm::BaudrateCbo_Click);
    connect(axes_, &QComboBox::activated, this, &HWdefineFrm::AxesCbo_Click);

    // The boxes must exist before the form rows below fetch them through Txt(). The same numbers
    // go to boxText and commitBox: 0 week, 1 year, 2 customer, 3 series, 4 node ID.
    for (int box = 0; box < 5; ++box) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Txt%1").arg(box));
        edit->installEventFilter(this);
        boxes_[static_cast<std::size_t>(box)] = edit;
    }

    auto* common = new QGroupBox(QStringLiteral("Common"), this);
    common->setObjectName(QStringLiteral("Frame0"));
    auto* commonFields = new QFormLayout(common);
    commonFields->addRow(QStringLiteral("Module Type"), module_);
    commonFields->addRow(QStringLiteral("Week of year"), Txt(0));
    commonFields->addRow(QStringLiteral("Year"), Txt(1));
    commonFields->addRow(QStringLiteral("Customer"), Txt(2));
    commonFields->addRow(QStringLiteral("Series #"), Txt(3));

    auto* can = new QGroupBox(QStringLiteral("Can"), this);
    can->setObjectName(QStringLiteral("Frame1"));
    auto* canFields = new QFormLayout(can);
    canFields->addRow(QStringLiteral("Node-ID"), Txt(4));
    canFields->addRow(QStringLiteral("Baudrate"), baudrate_);

    auto* nerx = new QGroupBox(QStringLiteral("Nerx"), this);
    nerx->setObjectName(QStringLiteral("Frame2"));
    auto* grid = new QGridLayout(nerx);
    grid->addWidget(new QLabel(QStringLiteral("Number of axes"), nerx), 0, 0, 1, 2);
    grid->addWidget(axes_, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Drive Type"), nerx), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Motor Type"), nerx), 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
    for (int a = 0; a < 3; ++a) {
        const int row = 2 + a;
        grid->addWidget(new QLabel(QStringLiteral("%1.").arg(a + 1), nerx), row, 0);
        for (int kind = 0; kind < 2; ++kind) {
            auto* label = new QLabel(nerx);
            label->setObjectName((kind ? QStringLiteral("MotorLbl") : QStringLiteral("DriveLbl")) + QString::number(a));
            label->setFrameShape(QFrame::Panel);
            label->setFrameShadow(QFrame::Sunken);
            label->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 10);
            (kind ? motorLabels_ : driveLabels_)[static_cast<std::size_t>(a)] = label;
            auto& buttons = kind ? motorButtons_ : driveButtons_;
            const QString base = kind ? QStringLiteral("MotorBtn") : QStringLiteral("DriveBtn");
            for (int clear = 0; clear < 2; ++clear) {
                // Buttons 0..2 pick and 3..5 clear: for a = 1 the pick button is 1 and the clear
                // button 1 + 3 = 4.
                const int index = a + 3 * clear;
                QPushButton* button = shell::namedButton(nerx, base + QString::number(index),
                                                         clear ? QStringLiteral("Clr") : QStringLiteral("..."));
                button->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Clr")) * 3);
                connect(button, &QPushButton::clicked, this, [this, kind, index] {
                    kind ? MotorBtn_Click(index) : DriveBtn_Click(index);
                });
                buttons[static_cast<std::size_t>(index)] = button;
            }
            // Drives (kind 0) use columns 1 and 2, motors (kind 1) columns 4 and 5, which puts the
            // labels under the headings in columns 1 and 4.
            const int column = 1 + 3 * kind;
            grid->addWidget(label, row, column);
            auto* pair = new QHBoxLayout;
            pair->addWidget(buttons[static_cast<std::size_t>(a)]);
            pair->addWidget(buttons[static_cast<std::size_t>(a + 3)]);
            grid->addLayout(pair, row, column + 1);
        }
    }

    send_ = shell::namedButton(this, QStringLiteral("SendBtn"), QStringLiteral("&Send"));
    exit_ = shell::namedButton(this, QStringLiteral("ExitBtn"), QStringLiteral("&Exit"));
    connect(send_, &QPushButton::clicked, this, &HWdefineFrm::SendBtn_Click);
    connect(exit_, &QPushButton::clicked, this, &QDialog::reject);

    auto* frames = new QHBoxLayout;
    frames->addWidget(common, 1);
    frames->addWidget(can);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(send_);
    buttons->addWidget(exit_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(frames);
    layout->addWidget(nerx);
    layout->addLayout(buttons);

    shell::ArrowKeyNavigator::install(this);
}

// Must run before the window is shown, because showEvent fills the widgets from what was loaded.
bool HWdefineFrm::Form_Load()
{
    return session_.Load();
}

void HWdefineFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ShowHardwareDefinition();
}

void HWdefineFrm::ShowHardwareDefinition()
{
    const HardwareDefinition& d = definition();
    ModuleCbo_GotFocus();
    // An index outside the list selects nothing; the definition itself keeps its value.
    baudrate_->setCurrentIndex(d.BaudIndex >= 0 && d.BaudIndex < baudrate_->count() ? d.BaudIndex : -1);
    // Axes count from 1, entries from 0: 2 axes select entry 1, while 0 or 4 leaves the list
    // blank.
    axes_->setCurrentIndex(d.AxesCount >= 1 && d.AxesCount <= axes_->count() ? d.AxesCount - 1 : -1);
    for (int box = 0; box < 5; ++box)
        Txt(box)->setText(d.boxText(box));
    showTypes();
    setWindowTitle(QStringLiteral("Hardware Definition"));
    CheckHardwareDefinition();
}

// Shows all three axes whatever AxesCount says. The labels hold copies of the text, so this must
// run after each pick or clear.
void HWdefineFrm::showTypes()
{
    for (int a = 0; a < 3; ++a) {
        DriveLbl(a)->setText(definedTypeText(definition().DefDriveTypes[static_cast<std::size_t>(a)]));
        MotorLbl(a)->setText(definedTypeText(definition().DefMotorTypes[static_cast<std::size_t>(a)]));
    }
}

// Judges the definition, not the widgets, so a handler must store its value there before calling
// this, or Send keeps the state of the old value.
bool HWdefineFrm::CheckHardwareDefinition()
{
    const bool sendable = definition().sendable();
    send_->setEnabled(sendable);
    return sendable;
}

// Besides answering focus, this brings the list in line with the definition for
// ShowHardwareDefinition and ModuleCbo_Click. If the definition matches no entry, the list keeps
// its present selection.
void HWdefineFrm::ModuleCbo_GotFocus()
{
    const int entry = definition().moduleEntryIndex();
    if (entry >= 0)
        module_->setCurrentIndex(entry);
    module_->setEnabled(definition().moduleListEnabled());
    CheckHardwareDefinition();
}

void HWdefineFrm::ModuleCbo_Click()
{
    const int index = module_->currentIndex();
    // The definition gets the choice first; the refresh below then selects the entry it reports
    // and sets whether the list stays enabled.
    definition().chooseModule(index < 0 ? NoModuleType : module_->itemData(index).toInt());
    ModuleCbo_GotFocus();
}

void HWdefineFrm::BaudrateCbo_Click()
{
    definition().BaudIndex = baudrate_->currentIndex();
    CheckHardwareDefinition();
}

void HWdefineFrm::AxesCbo_Click()
{
    // Entry 0 means 1 axis. No selection (-1) gives 0, which ShowHardwareDefinition turns back
    // into a blank list.
    definition().AxesCount = axes_->currentIndex() + 1;
    CheckHardwareDefinition();
}

void HWdefineFrm::Txt_GotFocus(int box)
{
    QLineEdit* edit = Txt(box);
    edit->setText(definition().boxText(box));
    // setText leaves the cursor at the end, so this must follow it. Customer and series start at
    // the first character; the other boxes are selected whole, so typing replaces the value.
    if (box == 2 || box == 3)
        edit->setCursorPosition(0);
    else
        edit->selectAll();
}

void HWdefineFrm::Txt_LostFocus(int box)
{
    // commitBox decides what is taken from the text; reading the box back shows what the
    // definition now holds, even if that differs from what was typed.
    definition().commitBox(box, Txt(box)->text(), QDate::currentDate());
    Txt(box)->setText(definition().boxText(box));
    CheckHardwareDefinition();
}

void HWdefineFrm::DriveBtn_Click(int index)
{
    if (index < 3) {
        // The picker gets a copy, and the definition is changed through the session. If the user
        // leaves without Set New, the copy still holds the old type and the session is given that
        // same text.
        QString type = definition().DefDriveTypes[static_cast<std::size_t>(index)];
        PickDriveType(this, type, model_, shared_);
        session_.pickDriveType(index, type);
    } else {
        session_.clearDriveType(index - 3);
    }
    showTypes();
    CheckHardwareDefinition();
}

void HWdefineFrm::MotorBtn_Click(int index)
{
    // The index splits as for the drives: 0..2 pick, 3..5 clear, so 5 clears the motor of axis
    // index 2.
    if (index < 3) {
        QString type = definition().DefMotorTypes[static_cast<std::size_t>(index)];
        PickMotorType(this, type, model_, shared_);
        session_.pickMotorType(index, type);
    } else {
        session_.clearMotorType(index - 3);
    }
    showTypes();
    CheckHardwareDefinition();
}

void HWdefineFrm::SendBtn_Click()
{
    setCursor(Qt::WaitCursor);
    // The wait cursor comes off whatever the result. Only success closes the window; after a
    // failure it stays open for another try.
    const bool done = session_.Send();
    unsetCursor();
    if (done)
        accept();
}

bool HWdefineFrm::eventFilter(QObject* watched, QEvent* event)
{
    int box = -1;
    for (int i = 0; i < 5; ++i)
        if (watched == boxes_[static_cast<std::size_t>(i)])
            box = i;
    // Of the three lists only the module list reacts to focus. Focus events still go on to the
    // widget through the base call at the end.
    if (event->type() == QEvent::FocusIn) {
        if (box >= 0)
            Txt_GotFocus(box);
        else if (watched == module_)
            ModuleCbo_GotFocus();
    } else if (box >= 0 && event->type() == QEvent::FocusOut) {
        Txt_LostFocus(box);
    } else if (box >= 0 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter commits without moving the focus. Returning true keeps the key from the dialog,
        // where it could press the default button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Txt_LostFocus(box);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void OpenHardwareDefinition(comm::NodeList& nodes, shell::ModelData& model, shell::SharedState& shared,
                            QWidget* parent)
{
    // The window lives on the stack, so its session and the loaded definition are gone once the
    // dialog closes.
    HWdefineFrm window(nodes, model, shared, parent);
    if (window.Form_Load())
        shell::ui().execDialog(window);
}

} // namespace korvane::databases
