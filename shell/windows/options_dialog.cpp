/*
 * Lets the user edit the program's settings in a modal dialog with three tabs and stores them only
 * on Ok. Form_Load fills the controls from the shared Settings; from then on the text boxes hold
 * their values as text, and the check lists write each tick into working_, a private copy of the
 * option masks. Abort therefore has nothing to undo. The text boxes, labels, default buttons and
 * value rules share one row number, with row 0 the viewer path and the later rows numbers. Ok
 * validates the numeric rows first, then stores them and passes the changes on to the display
 * timer, the connection, the error list and the main window's bars.
 */
#include "shell/windows/options_dialog.h"

#include "shell/forms/device_commands.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/ui_service.h"
#include "shell/windows/command_rules.h"
#include "shell/windows/main_window.h"
#include "shell/windows/options_rules.h"
#include "shell/ui/named_button.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace korvane::shell {

namespace {

// Indexed by option row, like texts_ and formatOptionValue, so a new row needs its entry at the
// same place in both tables.
const char* const kRowLabels[kOptionRowCount] = {
    "Path of Viewer:", "Auto update time in ms", "SDO Time Out for String", "SDO Time Out for Value",
    "SDO Error History List Size", "Max. Number of NODE-ID", "NMT Time Out", "NMT Time Out for NODE reset",
};
// These texts are only shown beside the boxes; the correction of an entry happens in
// validateOptionText. Row 0 is a path and has no range.
const char* const kRangeLabels[kOptionRowCount] = {
    "", "0.01 to 1 sec ", "0.1 to 5 sec", "0.1 to 5 sec", "1 to 500", "1 to 127", "0.1 to 10 sec", "0.1 to 10 sec",
};

// The caller connects the click, since this free function cannot reach the dialog's
// DefaultBtn_Click.
QPushButton* defaultButton(QWidget* parent, int row)
{
    QPushButton* button = namedButton(parent, QStringLiteral("DefaultBtn(%1)").arg(row), QStringLiteral("d"),
                                      QStringLiteral("Default Value"));
    button->setFixedWidth(24);
    return button;
}

} // namespace

OptionFrm::OptionFrm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("OptionFrm"));
    setWindowTitle(QStringLiteral("Options"));
    setModal(true);

    // The boxes must exist before the pages are built, because the pages only place them. The
    // dialog is their first parent; the page layouts then move them into their group boxes.
    for (int row = 0; row < kOptionRowCount; ++row) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("OptionTxt(%1)").arg(row));
        box->installEventFilter(this);
        texts_[static_cast<size_t>(row)] = box;
    }

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("OptionTab"));
    // addTab takes ownership of the pages, which are created without a parent.
    tabs->addTab(createAllPage(), QStringLiteral("A&ll"));
    tabs->addTab(createCommunicationPage(), QStringLiteral("&Communication"));
    tabs->addTab(createSafetyPage(), QStringLiteral("&Safety"));

    auto* ok = namedButton(this, QStringLiteral("OkBtn"), QStringLiteral("&Ok"));
    auto* abort = namedButton(this, QStringLiteral("AbortBtn"), QStringLiteral("&Abort"));
    connect(ok, &QPushButton::clicked, this, &OptionFrm::OkBtn_Click);
    connect(abort, &QPushButton::clicked, this, &OptionFrm::AbortBtn_Click);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(abort);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);

    // Has to follow the tabs, because it looks up the check lists by name among the dialog's
    // children.
    Form_Load();
    ArrowKeyNavigator::install(this);
}

// Removing every connection from a box to this dialog stops a late editingFinished from reaching
// OptionTxt_LostFocus, which would read texts_.
OptionFrm::~OptionFrm()
{
    // QDialog's destructor, which runs after the members are gone, hides the
    // dialog: a box holding an edit then loses the focus and reports it.
    for (QLineEdit* box : texts_)
        if (box)
            disconnect(box, nullptr, this, nullptr);
}

QWidget* OptionFrm::createAllPage()
{
    auto* page = new QWidget;
    auto* viewer = new QGroupBox(QStringLiteral("Viewer/Editor for transfer files"), page);
    auto* viewerLayout = new QHBoxLayout(viewer);
    viewerLayout->addWidget(new QLabel(QString::fromLatin1(kRowLabels[0]), viewer));
    viewerLayout->addWidget(texts_[0], 1);
    QPushButton* viewerDefault = defaultButton(viewer, 0);
    connect(viewerDefault, &QPushButton::clicked, this, [this] { DefaultBtn_Click(0); });
    viewerLayout->addWidget(viewerDefault);
    auto* search = namedButton(viewer, QStringLiteral("SearchBtn"), QStringLiteral("&Search..."));
    connect(search, &QPushButton::clicked, this, &OptionFrm::SearchBtn_Click);
    viewerLayout->addWidget(search);

    auto* toolbarFrame = new QGroupBox(QStringLiteral("Toolbar options"), page);
    auto* toolbarLayout = new QVBoxLayout(toolbarFrame);
    // The order of the entries is the meaning of the mask: "New" is bit 0 and "Help" bit 13.
    // Inserting or moving an entry would shift the bits of masks already stored.
    QListWidget* toolbarList = createMaskList(
        QStringLiteral("ToolbarOptLst"),
        {"New", "Load", "Save", "Print", "Com", "Modul", "Axes", "Record", "User", "Send", "Up&Ac",
         "Actualize", "Transfer", "Help"},
        &OptionMasks::ToolbarMask);
    toolbarList->setToolTip(QStringLiteral("Select toolbar buttons you want to see"));
    toolbarLayout->addWidget(toolbarList);

    auto* statusFrame = new QGroupBox(QStringLiteral("Statusbar options"), page);
    auto* statusLayout = new QVBoxLayout(statusFrame);
    // Here too the row is the bit, from "Status" at bit 0 to "Data-Status" at bit 6.
    QListWidget* statusList = createMaskList(
        QStringLiteral("StatusbarOptLst"),
        {"Status", "ComSetup", "OP-Mode", "Date", "Time", "Errors", "Data-Status"},
        &OptionMasks::StatusbarMask);
    statusList->setToolTip(QStringLiteral("Select statusbar parameters you wnat to see"));
    statusLayout->addWidget(statusList);

    auto* lists = new QHBoxLayout;
    lists->addWidget(toolbarFrame);
    lists->addWidget(statusFrame);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(viewer);
    layout->addLayout(lists);
    return page;
}

QWidget* OptionFrm::createCommunicationPage()
{
    auto* page = new QWidget;
    auto* frame = new QGroupBox(QStringLiteral("Communication options"), page);
    auto* grid = new QGridLayout(frame);
    sdoChannel_ = new QComboBox(frame);
    sdoChannel_->setObjectName(QStringLiteral("SDOSelectCbo"));
    sdoChannel_->setToolTip(QStringLiteral("Select SDO channel"));
    // The order matters: index 0 stands for channel 1 and index 1 for channel 2 in Form_Load and
    // OkBtn_Click.
    sdoChannel_->addItems({QStringLiteral("Standard SDO-channel for communication"),
                           QStringLiteral("Secondary SDO-channel for communication")});
    grid->addWidget(sdoChannel_, 0, 0, 1, 4);
    // Starts at 1 because row 0, the viewer path, is on the first page. Grid row 0 holds the
    // channel box, so option row and grid row have the same number.
    for (int row = 1; row < kOptionRowCount; ++row) {
        grid->addWidget(new QLabel(QString::fromLatin1(kRowLabels[row]), frame), row, 0);
        grid->addWidget(texts_[static_cast<size_t>(row)], row, 1);
        grid->addWidget(new QLabel(QString::fromLatin1(kRangeLabels[row]), frame), row, 2);
        QPushButton* button = defaultButton(frame, row);
        connect(button, &QPushButton::clicked, this, [this, row] { DefaultBtn_Click(row); });
        grid->addWidget(button, row, 3);
        // Leaving a box validates it. Return does not get here directly, because eventFilter takes
        // that key before the box sees it.
        connect(texts_[static_cast<size_t>(row)], &QLineEdit::editingFinished, this,
                [this, row] { OptionTxt_LostFocus(row); });
    }
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(frame);
    layout->addStretch(1);
    return page;
}

QWidget* OptionFrm::createSafetyPage()
{
    auto* page = new QWidget;
    auto* frame = new QGroupBox(QStringLiteral("Available options"), page);
    auto* frameLayout = new QVBoxLayout(frame);
    // Row numbers are bits of OptionFlags, so "Auto-actualize after connecting" in row 5 sets the
    // value 32. The order must stay in step with the flag constants, such as OptionAutoActualize.
    QListWidget* list = createMaskList(
        QStringLiteral("AvailableOptLst"),
        {"Standard transfer", "Special transfer", "ID-Change", "Transfer file edit", "Direct error message",
         "Auto-actualize after connecting", "Auto connect after program start", "Search VOK-Devices only"},
        &OptionMasks::OptionFlags);
    list->setToolTip(QStringLiteral("Select special options"));
    frameLayout->addWidget(list);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(frame);
    return page;
}

// The pointer to member names the mask a list edits, so one builder serves all three lists. The
// handler applies it to working_, not to the stored settings.
QListWidget* OptionFrm::createMaskList(const QString& name, const QStringList& entries,
                                       std::int32_t OptionMasks::*mask)
{
    auto* list = new QListWidget;
    list->setObjectName(name);
    for (const QString& text : entries) {
        auto* item = new QListWidgetItem(text, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Connected after the entries are made, so their initial unchecked state does not clear bits
    // in working_.
    connect(list, &QListWidget::itemChanged, this, [this, list, mask](QListWidgetItem* item) {
        // Ticking row 3 gives 1u << 3 = 8 and changes that bit alone. A list may have at most 32
        // rows, the width of the mask.
        const std::uint32_t bit = 1u << list->row(item);
        // The mask is stored signed; the unsigned view of the same integer lets bit 31 be set and
        // cleared like the others.
        auto& value = reinterpret_cast<std::uint32_t&>(working_.*mask);
        if (item->checkState() == Qt::Checked)
            value |= bit;
        else
            value &= ~bit;
    });
    return list;
}

void OptionFrm::Form_Load()
{
    const Settings& s = shared().Settings;
    texts_[0]->setText(s.ViewerPath);
    texts_[1]->setText(formatOptionValue(1, s.RefreshTime));
    texts_[2]->setText(formatOptionValue(2, s.SDOSTimeOut));
    texts_[3]->setText(formatOptionValue(3, s.SDOVTimeOut));
    texts_[4]->setText(formatOptionValue(4, s.SDOErrorListSize));
    texts_[5]->setText(formatOptionValue(5, s.MaxNumOfNodes));
    texts_[6]->setText(formatOptionValue(6, s.NMTTimeOut));
    texts_[7]->setText(formatOptionValue(7, s.NMTTimeOutReset));

    working_ = s.OptionMasks;
    // Ticking items below raises itemChanged, which writes to working_. The lists are filled from
    // this unchanging copy instead.
    const OptionMasks loaded = working_;
    const std::pair<const char*, std::int32_t> lists[] = {
        {"ToolbarOptLst", loaded.ToolbarMask},
        {"StatusbarOptLst", loaded.StatusbarMask},
        {"AvailableOptLst", loaded.OptionFlags},
    };
    for (const auto& [name, mask] : lists) {
        // The names must match those given to createMaskList, as the lists are found by nothing
        // else.
        auto* list = findChild<QListWidget*>(QString::fromLatin1(name));
        for (int i = 0; i < list->count() && i < 32; ++i)
            list->item(i)->setCheckState(maskHasBit(mask, i) ? Qt::Checked : Qt::Unchecked);
        list->scrollToTop();
    }
    // Puts back the masks exactly as loaded, including bits that have no row in a list.
    working_ = loaded;
    // Any channel other than 1 shows as the secondary one.
    sdoChannel_->setCurrentIndex(s.SDOchannel == 1 ? 0 : 1);
}

void OptionFrm::OptionTxt_LostFocus(int row)
{
    // Row 0 is a path and must not go through the numeric check.
    if (row < 1 || row >= kOptionRowCount)
        return;
    QLineEdit* box = texts_[static_cast<size_t>(row)];
    box->setText(validateOptionText(row, box->text()));
}

void OptionFrm::DefaultBtn_Click(int row)
{
    // The viewer's default is a text constant; the other defaults are numbers and are formatted
    // the same way as in Form_Load.
    if (row == 0)
        texts_[0]->setText(kDefaultViewer);
    else
        texts_[static_cast<size_t>(row)]->setText(formatOptionValue(row, optionRow(row).defaultValue));
}

void OptionFrm::SearchBtn_Click()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Select Viewer");
    request.filter = QStringLiteral("Program file (*.exe)|*.exe| All files (*.*)|*.*");
    request.fileName = texts_[0]->text();
    request.fileMustExist = true;
    request.pathMustExist = true;
    // A cancelled dialog leaves the path in the box unchanged.
    if (auto chosen = ui().fileDialog(request))
        texts_[0]->setText(*chosen);
}

void OptionFrm::AbortBtn_Click()
{
    reject();
}

void OptionFrm::OkBtn_Click()
{
    // A box edited but not left counts as validated too.
    for (int row = 1; row < kOptionRowCount; ++row)
        OptionTxt_LostFocus(row);

    SharedState& state = shared();
    Settings& s = state.Settings;
    s.ViewerPath = texts_[0]->text();
    s.RefreshTime = optionValue(1, texts_[1]->text());
    // existing() is used so that applying options never creates the main window.
    if (MainFrm* main = MainFrm::existing()) {
        main->MainTimer().stop();
        // RefreshTime is in seconds and the timer wants milliseconds: 0.25 becomes 250. Rounding
        // keeps a product slightly below a whole number from losing a millisecond in the cast.
        main->MainTimer().setInterval(static_cast<int>(std::nearbyint(s.RefreshTime * 1000.0)));
        main->MainTimer().start();
    }
    s.SDOSTimeOut = optionValue(2, texts_[2]->text());
    s.SDOVTimeOut = optionValue(3, texts_[3]->text());
    // The validated range of 1 to 127 shown beside the box fits the eight-bit field.
    s.MaxNumOfNodes = static_cast<std::uint8_t>(std::nearbyint(optionValue(5, texts_[5]->text())));
    s.NMTTimeOut = optionValue(6, texts_[6]->text());
    s.NMTTimeOutReset = optionValue(7, texts_[7]->text());

    const std::int32_t channel = sdoChannel_->currentIndex() + 1;
    // Only a real change of channel while online searches for the device again. The new time-outs
    // and node limit are already stored by then.
    if (channel != s.SDOchannel) {
        s.SDOchannel = channel;
        if (state.Online) {
            if (MainFrm* main = MainFrm::existing()) {
                // Reads the flags as they were before this Ok, since working_ is stored further
                // down. With the flag set the search runs silently and the workspace is actualized
                // afterwards.
                const bool autoActualize = (s.OptionMasks.OptionFlags & OptionAutoActualize) != 0;
                main->SearchDevice(autoActualize);
                if (autoActualize)
                    deviceCommands().ActualizeWorkspace();
            }
        }
    }

    // Rounded once and used for both the setting and the list, so the two cannot differ.
    const auto capacity = static_cast<std::int32_t>(std::nearbyint(optionValue(4, texts_[4]->text())));
    s.SDOErrorListSize = capacity;
    ResizeErrorList(sdoErrorServices(), capacity, state.LastListSize);

    // Stored before the bars are refreshed, because the two calls below are given no masks of
    // their own.
    s.OptionMasks = working_;
    if (MainFrm* main = MainFrm::existing()) {
        main->ShowToolbarButtons();
        main->ShowStatusbarPanels();
    }
    accept();
}

bool OptionFrm::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    // Entering a box only adds the selection step; the event then goes on to the box as usual.
    if (box && event->type() == QEvent::FocusIn) {
        int code = 0;
        TextBoxEnterSelect(box, code);
    } else if (box && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // 13 is the carriage return code, passed for the main Enter key and the keypad one
            // alike.
            int code = 13;
            TextBoxEnterSelect(box, code);
            // Consuming the key keeps it from the dialog, where Enter would press the default
            // button and could close the window in the middle of an entry.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace korvane::shell
