// The communication window's controls: each one made, named, laid out and
// wired to its handler.
#include "parameters/windows/com_window.h"

#include "shell/ui/named_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace korvane::parameters {

namespace {

// Names one of a row of like controls: indexed("DeviceInfoLbl", 2) gives "DeviceInfoLbl(2)". The
// number counts from 0.
QString indexed(const char* name, int i) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i); }

QLabel* label(const QString& text, QWidget* parent = nullptr)
{
    auto* l = new QLabel(text, parent);
    return l;
}

QLabel* valueLabel(const QString& name, const QString& toolTip = {})
{
    auto* l = new QLabel;
    l->setObjectName(name);
    l->setToolTip(toolTip);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setMinimumWidth(60);
    return l;
}

// Index 0 is the error history, 1 the emergencies. setUpErrorGrids passes the resulting grid width
// to ErrorHistoryColumnWidths, so the columns are reckoned from these numbers.
constexpr int kGridWidths[2] = {170, 280};   // pixels

} // namespace

// Makes the bare box only. Its handlers come from addCobIdBox or addNumberBox, or for IDTxt from
// buildConnectionFrame, and its parent from the layout it is put into.
QLineEdit* VOKComFrm::textBox(const QString& name, const QString& toolTip)
{
    auto* box = new QLineEdit;
    box->setObjectName(name);
    box->setToolTip(toolTip);
    box->setMaximumWidth(90);
    return box;
}

// Makes a box without a caption: a label in the page's grid names it. The window filters its
// events and lists it in framedBoxes_. MasterChk and OfflineChk, which carry their own captions,
// are made without this method.
QCheckBox* VOKComFrm::checkBox(const QString& name, const QString& toolTip)
{
    auto* box = new QCheckBox;
    box->setObjectName(name);
    box->setToolTip(toolTip);
    box->installEventFilter(this);
    framedBoxes_.push_back(box);
    return box;
}

// Ties a check box to one flag of a COB-ID field: a click goes to page_.setFlag, and the entry in
// flagBoxes_ records which flag of which field the box stands for. The 11-bit boxes pass through
// here as well as through addCobIdBox.
QCheckBox* VOKComFrm::flagBox(const QString& name, const QString& toolTip, FlagBox box, CobIdField kind, int index)
{
    QCheckBox* control = checkBox(name, toolTip);
    // The captures are copies, since the handler outlives this call. onEdit holds it back while
    // the window shows values, so showing a flag does not write it back to the page model.
    onEdit(control, [this, box, kind, index](bool checked) { page_.setFlag(box, kind, index, checked); });
    flagBoxes_.push_back({box, kind, index, control});
    return control;
}

// The small button beside a field that brings back its default. The handlers given here look their
// field up when pressed, so the button may be made before or after the field is registered.
QPushButton* VOKComFrm::defaultButton(const QString& name, const QString& toolTip, std::function<void()> click)
{
    QPushButton* button = shell::namedButton(nullptr, name, QStringLiteral("..."), toolTip);
    button->setFixedWidth(32);
    connect(button, &QPushButton::clicked, this, std::move(click));
    return button;
}

// Wraps a check box in a frame of its own, which becomes the box's parent. The caller puts the
// returned frame, not the box, into the page's grid.
QWidget* VOKComFrm::picture(const QString& name, QCheckBox* box)
{
    // The comparison paints the picture behind its box.
    auto* pic = new QFrame;
    pic->setObjectName(name);
    // A plain child frame does not fill its background, so a colour set on it would stay unseen
    // without this.
    pic->setAutoFillBackground(true);
    pic->setProperty("picture", true);
    auto* layout = new QHBoxLayout(pic);
    layout->setContentsMargins(4, 1, 4, 1);
    layout->addWidget(box);
    return pic;
}

// Registers a COB-ID box and wires its typing, leaving and hint. Kind and index together are the
// key that cobIdBox looks up, so each pair is registered once: one for node guarding, one for
// emergency, two for SDO and four for each PDO direction, twelve in all. The 11-bit box must exist
// already, as its pointer is stored.
VOKComFrm::CobIdBox& VOKComFrm::addCobIdBox(CobIdField kind, int index, QLineEdit* text, QCheckBox* bitBox)
{
    cobIdBoxes_.push_back({kind, index, text, bitBox});
    // The handlers keep the key and look the box up when they run. A reference to the new entry
    // would dangle once a later push_back moves the vector's storage.
    onEdit(text, [this, kind, index](const QString&) { cobIdChange(cobIdBox(kind, index)); });
    setLeaveRule(text, [this, kind, index] { cobIdLostFocus(cobIdBox(kind, index)); });
    setHint(text, [this, kind, index] { return page_.cobIdHint(kind, index); });
    return cobIdBoxes_.back();
}

// The counterpart of addCobIdBox for plain numbers: guard time, life time factor and the four
// inhibit times. The text goes to the page model on each change just as typed, while leaving the
// box runs numberLostFocus.
void VOKComFrm::addNumberBox(NumberField kind, int index, QLineEdit* text)
{
    numberBoxes_.push_back({kind, index, text});
    onEdit(text, [this, kind, index](const QString& typed) { page_.typeNumber(kind, index, typed); });
    setLeaveRule(text, [this, kind, index] { numberLostFocus(numberBox(kind, index)); });
    setHint(text, [this, kind, index] { return page_.numberHint(kind, index); });
}

// Builds the area that picks the node. The search, clear, master and offline controls call
// NodeConnection directly, while typing a node ID and choosing from the device list go through the
// window's own handlers.
QWidget* VOKComFrm::buildConnectionFrame()
{
    auto* frame = new QGroupBox(QStringLiteral("Choose a device to communicate with"));
    frame->setObjectName(indexed("ComFrames", 0));
    ComFrames[0] = frame;
    setHint(frame, [] { return QStringLiteral("Choose a device to communicate with by \"Search\""); });

    IDTxt = textBox(QStringLiteral("IDTxt"), QStringLiteral("Node ID to connect with"));
    IDTxt->setMaximumWidth(50);
    onEdit(IDTxt, [this](const QString&) { IDTxt_Change(); });
    // Enter passes the focus on to the pages (eventFilter), and leaving runs the rule.
    setLeaveRule(IDTxt, [this] { connection_.IDTxt_LostFocus(); }, FieldKeys::SelectOnEntry);
    IDTxt->installEventFilter(this);
    setHint(IDTxt, [this] { return NodeIdHint(model_); });

    AllDevicesCbo = new QComboBox;
    AllDevicesCbo->setObjectName(QStringLiteral("AllDevicesCbo"));
    AllDevicesCbo->setToolTip(QStringLiteral("List of all devices connected by CAN"));
    AllDevicesCbo->setMinimumWidth(150);
    AllDevicesCbo->installEventFilter(this);
    // activated is emitted only for a choice the user makes, even of the entry already shown, so
    // setting the current entry from code does not run the handler.
    connect(AllDevicesCbo, &QComboBox::activated, this, [this] { AllDevicesCbo_Click(); });

    SearchAllBtn = shell::namedButton(nullptr, QStringLiteral("SearchAllBtn"), QStringLiteral("&Search devices"),
                                      QStringLiteral("Search all devices on the CAN-Bus"));
    // The hint reads searchTag_ each time it is asked for, so a new text in the member changes the
    // hint without setting it again.
    searchTag_ = QStringLiteral("Searches all devices on the CAN-Bus");
    setHint(SearchAllBtn, [this] { return searchTag_; });
    connect(SearchAllBtn, &QPushButton::clicked, this, [this] { connection_.SearchAllBtn_Click(); });

    ClearDeviceListBtn = shell::namedButton(nullptr, QStringLiteral("ClearDeviceListBtn"),
                                            QStringLiteral("&Clear device list"),
                                            QStringLiteral("Clear List except selected"));
    setHint(ClearDeviceListBtn, [] { return QStringLiteral("Clears the devicelist except the selected devices"); });
    connect(ClearDeviceListBtn, &QPushButton::clicked, this, [this] { connection_.ClearDeviceListBtn_Click(); });

    DeviceNoLbl = valueLabel(QStringLiteral("DeviceNoLbl"), QStringLiteral("Total of Devices on the CAN"));
    DeviceNoLbl->setMinimumWidth(30);

    MasterChk = new QCheckBox(QStringLiteral("&Master"));
    MasterChk->setObjectName(QStringLiteral("MasterChk"));
    MasterChk->setToolTip(QStringLiteral("Makes Korvane to MASTER"));
    onEdit(MasterChk, [this](bool checked) { connection_.MasterChk_Click(checked); });

    OfflineChk = new QCheckBox(QStringLiteral("&Offline"));
    OfflineChk->setObjectName(QStringLiteral("OfflineChk"));
    OfflineChk->setToolTip(QStringLiteral("Go Offline to deactivate communication "));
    setHint(OfflineChk, [] { return QStringLiteral("With offline communication can explicit activated or deactivated"); });
    onEdit(OfflineChk, [this](bool checked) { connection_.OfflineChk_Click(checked ? 1 : 0); });

    // The controls above were made without a parent. Adding them to the layout of this frame makes
    // the frame their parent, which then deletes them with itself.
    auto* grid = new QGridLayout(frame);
    grid->addWidget(label(QStringLiteral("ID")), 0, 0);
    grid->addWidget(IDTxt, 0, 1);
    grid->addWidget(AllDevicesCbo, 0, 2, 1, 2);
    grid->addWidget(SearchAllBtn, 1, 0, 1, 3);
    grid->addWidget(ClearDeviceListBtn, 1, 3);
    grid->addWidget(label(QStringLiteral("Devices on the CAN-Bus")), 2, 0, 1, 2);
    grid->addWidget(DeviceNoLbl, 2, 2);
    auto* switches = new QHBoxLayout;
    switches->addWidget(MasterChk);
    switches->addWidget(OfflineChk);
    // The inner layout belongs to no widget until this call, so the two boxes get their parent
    // here.
    grid->addLayout(switches, 2, 3);
    return frame;
}

// Six read-only values in two blocks of three rows. A caption's place in the list is also the
// index in DeviceInfoLbl, so the captions and the code that fills the labels must keep one order.
QWidget* VOKComFrm::buildInformationFrame()
{
    auto* frame = new QGroupBox(QStringLiteral("Device Information"));
    frame->setObjectName(indexed("ComFrames", 1));
    ComFrames[1] = frame;
    setHint(frame, [] { return QStringLiteral("Unchangable Device Informations"); });
    auto* grid = new QGridLayout(frame);
    const char* captions[6] = {"Device type", "Node-ID", "Device name", "Hardware version", "Software version", "Errors"};
    for (int i = 0; i < 6; ++i) {
        DeviceInfoLbl[static_cast<std::size_t>(i)] = valueLabel(indexed("DeviceInfoLbl", i));
        DeviceInfoLbl[static_cast<std::size_t>(i)]->setMinimumWidth(120);
        // Fills down, then across: i = 4 gives row 4 % 3 = 1 and column 4 / 3 * 2 = 2, so
        // "Software version" stands in row 1, column 2 and its value in column 3.
        grid->addWidget(label(QString::fromLatin1(captions[i])), i % 3, (i / 3) * 2);
        grid->addWidget(DeviceInfoLbl[static_cast<std::size_t>(i)], i % 3, (i / 3) * 2 + 1);
    }
    return frame;
}

// Builds the tab pages and the button that sends their values. Building a page also registers its
// boxes, so cobIdBoxes_, flagBoxes_ and numberBoxes_ are filled by the calls below; a second run
// would register the boxes twice.
QWidget* VOKComFrm::buildServicesFrame()
{
    auto* frame = new QGroupBox(QStringLiteral("Services"));
    frame->setObjectName(indexed("ComFrames", 2));
    ComFrames[2] = frame;
    setHint(frame, [] { return QStringLiteral("Services to configurate communication"); });

    SendCOBIDBtn = shell::namedButton(nullptr, QStringLiteral("SendCOBIDBtn"), QStringLiteral("Send COB-&ID values"),
                                      QStringLiteral("Send the COB-ID of the selected tab to device"));
    setHint(SendCOBIDBtn,
            [] { return QStringLiteral("Send COB-ID of tab to device (only blue marked items will be sent)"); });
    // SSTab1 is made only below; the handler reads the member at the click, and with it the tab
    // then in front. The command receives that tab as a number from 0 to 5.
    connect(SendCOBIDBtn, &QPushButton::clicked, this, [this] { commands_.SendCOBIDBtn_Click(SSTab1->currentIndex()); });

    SSTab1 = new QTabWidget;
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setFocusPolicy(Qt::StrongFocus);
    setHint(SSTab1->tabBar(), [] { return QStringLiteral("Click to send the COB-ID to Device"); });
    // The order of these calls fixes the tab numbers. Number 2 is EmergencyTab for the error
    // histories, tab 0 lends it its picture, and SendCOBIDBtn_Click is given the number of the
    // current tab; a page moved or inserted here changes what these refer to.
    SSTab1->addTab(buildNodeGuardingPage(), QStringLiteral("&Node Guarding"));
    SSTab1->addTab(buildStorePage(), QStringLiteral(" Store / &Restore"));
    SSTab1->addTab(buildEmergencyPage(), QStringLiteral("&Emergency"));
    SSTab1->addTab(buildSdoPage(), QStringLiteral("S&DO"));
    SSTab1->addTab(buildPdoPage(false), QStringLiteral("R&xPDO"));
    SSTab1->addTab(buildPdoPage(true), QStringLiteral("T&xPDO"));

    auto* layout = new QVBoxLayout(frame);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SendCOBIDBtn);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(SSTab1);
    return frame;
}

// NodeGuardTxt holds two sorts of field: 0 and 1 are plain numbers, 2 is a COB-ID with an 11-bit
// box and a valid box. Each is registered with the method for its sort, which decides the handlers
// it gets.
QWidget* VOKComFrm::buildNodeGuardingPage()
{
    auto* page = new QWidget;
    NodeGuardTxt[0] = textBox(indexed("NodeGuardTxt", 0));
    NodeGuardTxt[1] = textBox(indexed("NodeGuardTxt", 1));
    NodeGuardTxt[2] = textBox(indexed("NodeGuardTxt", 2), QStringLiteral("COB-ID Node guarding (Hex)"));
    addNumberBox(NumberField::GuardTime, 0, NodeGuardTxt[0]);
    addNumberBox(NumberField::LifeTimeFactor, 0, NodeGuardTxt[1]);
    // Made before addCobIdBox, which stores the pointer; with the two calls swapped the entry
    // would hold null.
    NodeGuardBitChk = flagBox(QStringLiteral("NodeGuardBitChk"), QStringLiteral("Change between 11 Bit and 29 Bit value"),
                              FlagBox::Format, CobIdField::NodeGuarding);
    addCobIdBox(CobIdField::NodeGuarding, 0, NodeGuardTxt[2], NodeGuardBitChk);
    NodeGuardValidChk = flagBox(QStringLiteral("NodeGuardValidChk"), QStringLiteral("Valid or not valid"), FlagBox::Valid,
                                CobIdField::NodeGuarding);
    QPushButton* defaults = defaultButton(QStringLiteral("COBIDNodeGuardDefaultBtn"), QStringLiteral("Default COB-ID"),
                                          [this] { cobIdDefault(cobIdBox(CobIdField::NodeGuarding)); });

    auto* grid = new QGridLayout(page);
    grid->addWidget(label(QStringLiteral("Guard time")), 0, 0);
    grid->addWidget(NodeGuardTxt[0], 0, 1);
    grid->addWidget(label(QStringLiteral("Life time factor")), 1, 0);
    grid->addWidget(NodeGuardTxt[1], 1, 1);
    grid->addWidget(label(QStringLiteral("11 Bit COB-ID")), 2, 2, Qt::AlignHCenter);
    grid->addWidget(label(QStringLiteral("Valid")), 2, 3, Qt::AlignHCenter);
    grid->addWidget(label(QStringLiteral("Default values")), 2, 4, Qt::AlignHCenter);
    grid->addWidget(label(QStringLiteral("COB-ID Node guarding")), 3, 0);
    grid->addWidget(NodeGuardTxt[2], 3, 1);
    grid->addWidget(picture(QStringLiteral("NodeGuard11BitPic"), NodeGuardBitChk), 3, 2, Qt::AlignHCenter);
    grid->addWidget(picture(QStringLiteral("NodeGuardValidPic"), NodeGuardValidChk), 3, 3, Qt::AlignHCenter);
    grid->addWidget(defaults, 3, 4, Qt::AlignHCenter);
    // An empty column and an empty row take the spare room, so the controls stay together at the
    // top left.
    grid->setColumnStretch(5, 1);
    grid->setRowStretch(4, 1);
    return page;
}

// Of the three buttons, Restore and Store All go straight to commands_, while Store runs the
// window's public StoreBtn_Click, which other code can call as well.
QWidget* VOKComFrm::buildStorePage()
{
    auto* page = new QWidget;
    StoreRestoreCbo = new QComboBox;
    StoreRestoreCbo->setObjectName(QStringLiteral("StoreRestoreCbo"));
    StoreRestoreCbo->setToolTip(QStringLiteral("Store / Restore parameters"));
    StoreRestoreCbo->setMinimumWidth(200);
    setHint(StoreRestoreCbo, [] { return QStringLiteral("Select parameters you wish to store or restore"); });
    connect(StoreRestoreCbo, &QComboBox::activated, this, [this] { StoreRestoreCbo_Click(); });

    StoreBtn = shell::namedButton(nullptr, QStringLiteral("StoreBtn"), QStringLiteral("Store"), QStringLiteral("Memory to Flash"));
    setHint(StoreBtn, [] { return QStringLiteral("Stores selected parameters from memory to flash"); });
    connect(StoreBtn, &QPushButton::clicked, this, &VOKComFrm::StoreBtn_Click);
    RestoreBtn = shell::namedButton(nullptr, QStringLiteral("RestoreBtn"), QStringLiteral("Restore"),
                                    QStringLiteral("Flash to Memory"));
    setHint(RestoreBtn, [] { return QStringLiteral("Stores selected parameters from flash to memory"); });
    connect(RestoreBtn, &QPushButton::clicked, this, [this] { commands_.RestoreBtn_Click(); });
    StoreAllBtn = shell::namedButton(nullptr, QStringLiteral("StoreAllBtn"), QStringLiteral("Store All"),
                                     QStringLiteral("Memory to Flash"));
    setHint(StoreAllBtn, [] { return QStringLiteral("Stores all parameters from memory to flash"); });
    connect(StoreAllBtn, &QPushButton::clicked, this, [this] { commands_.StoreAllBtn_Click(); });

    LastAllStoreDateLbl = valueLabel(QStringLiteral("LastAllStoreDateLbl"), QStringLiteral("Date of last Store All process"));
    LastAllStoreDateLbl->setMinimumWidth(110);
    LastAllStoreTimeLbl = valueLabel(QStringLiteral("LastAllStoreTimeLbl"), QStringLiteral("Time of last Store All process"));

    auto* grid = new QGridLayout(page);
    grid->addWidget(label(QStringLiteral("Select Parameter")), 0, 0);
    grid->addWidget(StoreRestoreCbo, 1, 0, 1, 2);
    grid->addWidget(StoreBtn, 2, 0);
    grid->addWidget(RestoreBtn, 2, 1);
    grid->addWidget(StoreAllBtn, 3, 0);
    auto* last = new QGroupBox(QStringLiteral("Last Store Process"));
    auto* lastGrid = new QGridLayout(last);
    lastGrid->addWidget(label(QStringLiteral("Date:")), 0, 0);
    lastGrid->addWidget(LastAllStoreDateLbl, 0, 1);
    lastGrid->addWidget(label(QStringLiteral("Time:")), 1, 0);
    lastGrid->addWidget(LastAllStoreTimeLbl, 1, 1);
    grid->addWidget(last, 0, 3, 4, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(4, 1);
    return page;
}

// Makes one empty grid with its handlers; columns and rows come later from setUpErrorGrids. The
// index must be 0 or 1: it picks the width here and, in the handlers, the history in which the
// selected row is looked up.
QTableWidget* VOKComFrm::errorGrid(int index)
{
    auto* grid = new QTableWidget;
    grid->setObjectName(indexed("EmergencyErrorGrid", index));
    grid->setFixedSize(kGridWidths[index], 150);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setHighlightSections(false);
    // A click also counts on the row that is already current, where currentCellChanged stays
    // silent, so the same error can be sent to the decoder again.
    connect(grid, &QTableWidget::cellClicked, this, [this, index] { EmergencyErrorGrid_RowSelected(index); });
    // Covers moving with the keys. Going sideways within a row, from column 0 to 1 say, keeps row
    // equal to previousRow and is passed over.
    connect(grid, &QTableWidget::currentCellChanged, this, [this, index](int row, int, int previousRow, int) {
        if (row != previousRow)
            EmergencyErrorGrid_RowSelected(index);
    });
    return grid;
}

QWidget* VOKComFrm::buildEmergencyPage()
{
    auto* page = new QWidget;
    COBIDEmergencyTxt = textBox(QStringLiteral("COBIDEmergencyTxt"), QStringLiteral("COB-ID of Emergency message (Hex)"));
    COBIDEmergency11BitChk = flagBox(QStringLiteral("COBIDEmergency11BitChk"),
                                     QStringLiteral("Change between 11 Bit and 29 Bit value"), FlagBox::Format,
                                     CobIdField::Emergency);
    addCobIdBox(CobIdField::Emergency, 0, COBIDEmergencyTxt, COBIDEmergency11BitChk);
    COBIDEmergencyConSyncChk = flagBox(QStringLiteral("COBIDEmergencyConSyncChk"),
                                       QStringLiteral("Change between 11 Bit and 29 Bit value"), FlagBox::ConsumeSync,
                                       CobIdField::Emergency);
    COBIDEmergencyGenSyncChk = flagBox(QStringLiteral("COBIDEmergencyGenSyncChk"), QStringLiteral("Valid or not valid"),
                                       FlagBox::GenerateSync, CobIdField::Emergency);
    QPushButton* defaults = defaultButton(QStringLiteral("COBIDEmergencyDefaultBtn"), QStringLiteral("Default COB-ID "),
                                          [this] { cobIdDefault(cobIdBox(CobIdField::Emergency)); });
    QPushButton* interpret = shell::namedButton(nullptr, QStringLiteral("InterpretBtn"), QStringLiteral("Interpret errors"));
    connect(interpret, &QPushButton::clicked, this, &VOKComFrm::InterpretBtn_Click);

    auto* fields = new QGridLayout;
    fields->addWidget(label(QStringLiteral("COB-ID Emergency")), 0, 0);
    fields->addWidget(COBIDEmergencyTxt, 0, 1);
    fields->addWidget(label(QStringLiteral("Default values")), 1, 0);
    fields->addWidget(defaults, 1, 1);
    fields->addWidget(label(QStringLiteral("11 Bit COB-ID")), 2, 0);
    fields->addWidget(picture(QStringLiteral("COBIDEmergency11BitPic"), COBIDEmergency11BitChk), 2, 1, Qt::AlignLeft);
    fields->addWidget(label(QStringLiteral("Consume sync m.")), 3, 0);
    fields->addWidget(picture(QStringLiteral("COBIDEmergencyConSyncPic"), COBIDEmergencyConSyncChk), 3, 1, Qt::AlignLeft);
    fields->addWidget(label(QStringLiteral("Generate sync m.")), 4, 0);
    fields->addWidget(picture(QStringLiteral("COBIDEmergencyGenSyncPic"), COBIDEmergencyGenSyncChk), 4, 1, Qt::AlignLeft);
    fields->addWidget(interpret, 5, 0, 1, 2);
    fields->setRowStretch(6, 1);

    auto* layout = new QHBoxLayout(page);
    layout->addLayout(fields);
    const char* titles[2] = {"Error History", "Emergency Errors"};
    const char* clearTips[2] = {"Clear error history", "Clear all occured errors"};
    // The loop index is the history's number throughout: 0 the device's error field, 1 the
    // emergencies received. It names the controls, picks grid and total, and tells
    // ClearErrorsBtn_Click which list to empty.
    for (int i = 0; i < 2; ++i) {
        const auto n = static_cast<std::size_t>(i);
        EmergencyErrorGrid[n] = errorGrid(i);
        TotalErrorsLbl[n] = valueLabel(indexed("TotalErrorsLbl", i));
        TotalErrorsLbl[n]->setMinimumWidth(30);
        QPushButton* clear = shell::namedButton(nullptr, indexed("ClearErrorsBtn", i), QStringLiteral("Clear"),
                                                QString::fromLatin1(clearTips[i]));
        connect(clear, &QPushButton::clicked, this, [this, i] { ClearErrorsBtn_Click(i); });
        auto* column = new QGridLayout;
        column->addWidget(label(QString::fromLatin1(titles[i])), 0, 0, 1, 4);
        column->addWidget(EmergencyErrorGrid[n], 1, 0, 1, 4);
        column->addWidget(label(QStringLiteral("Total")), 2, 0);
        column->addWidget(TotalErrorsLbl[n], 2, 1);
        column->addWidget(clear, 2, 2);
        // The error field lies in the device and can be read again on demand; emergencies are
        // listed as they are received, so their column has no such button.
        if (i == 0) {
            QPushButton* update = shell::namedButton(nullptr, QStringLiteral("ErrorHistoryUpdateBtn"), QStringLiteral("Update"));
            connect(update, &QPushButton::clicked, this, &VOKComFrm::ErrorHistoryUpdateBtn_Click);
            column->addWidget(update, 2, 3);
        }
        column->setRowStretch(3, 1);
        layout->addLayout(column);
    }
    return page;
}

// The first server's two COB-IDs are labels and can only be read; the second server's are text
// boxes with flags and defaults. In both pairs index 0 is client to server and 1 server to client.
QWidget* VOKComFrm::buildSdoPage()
{
    auto* page = new QWidget;
    const char* firstTips[2] = {"1. COB-ID client > server  (Hex)", "1. COB-ID server > client  (Hex)"};
    const char* secondTips[2] = {"2. COB-ID client > server  (Hex)", "2. COB-ID server > client  (Hex)"};
    for (int i = 0; i < 2; ++i) {
        COBIDLbl[static_cast<std::size_t>(i)] = valueLabel(indexed("COBIDLbl", i), QString::fromLatin1(firstTips[i]));
        COBIDTxt[static_cast<std::size_t>(i)] = textBox(indexed("COBIDTxt", i), QString::fromLatin1(secondTips[i]));
    }
    SDOClientServerBitChk = flagBox(QStringLiteral("SDOClientServerBitChk"),
                                    QStringLiteral("Change between 11 Bit and 29 Bit value"), FlagBox::Format,
                                    CobIdField::SdoClientToServer);
    SDOServerClientBitChk = flagBox(QStringLiteral("SDOServerClientBitChk"),
                                    QStringLiteral("Change between 11 Bit and 29 Bit value"), FlagBox::Format,
                                    CobIdField::SdoServerToClient);
    addCobIdBox(CobIdField::SdoClientToServer, 0, COBIDTxt[0], SDOClientServerBitChk);
    addCobIdBox(CobIdField::SdoServerToClient, 0, COBIDTxt[1], SDOServerClientBitChk);
    // One click handler serves the shared box, and it passes the client-to-server field. The
    // further entry pushed below brings no second handler; it only lists the box for the other
    // field too.
    SDOServerValidChk = flagBox(QStringLiteral("SDOServerValidChk"), QStringLiteral("Valid or not valid"), FlagBox::Valid,
                                CobIdField::SdoClientToServer);
    // One box for both COB-IDs: each one's field shows it.
    flagBoxes_.push_back({FlagBox::Valid, CobIdField::SdoServerToClient, 0, SDOServerValidChk});
    COBIDDefaultValuesBtn[0] = defaultButton(indexed("COBIDDefaultValuesBtn", 0), QStringLiteral("Default COB-ID "),
                                             [this] { cobIdDefault(cobIdBox(CobIdField::SdoClientToServer)); });
    COBIDDefaultValuesBtn[1] = defaultButton(indexed("COBIDDefaultValuesBtn", 1), QStringLiteral("Default COB-ID "),
                                             [this] { cobIdDefault(cobIdBox(CobIdField::SdoServerToClient)); });

    auto* grid = new QGridLayout(page);
    grid->addWidget(label(QStringLiteral("1. Server SDO Parameter:")), 0, 0, 1, 2);
    grid->addWidget(label(QStringLiteral("COB-ID client->server")), 1, 0);
    grid->addWidget(COBIDLbl[0], 1, 1);
    grid->addWidget(label(QStringLiteral("COB-ID server->client")), 2, 0);
    grid->addWidget(COBIDLbl[1], 2, 1);
    grid->addWidget(label(QStringLiteral("2. Server SDO Parameter:")), 3, 0, 1, 2);
    grid->addWidget(label(QStringLiteral("11Bit")), 3, 2, Qt::AlignHCenter);
    grid->addWidget(label(QStringLiteral("Valid")), 3, 3, Qt::AlignHCenter);
    grid->addWidget(label(QStringLiteral("Default")), 3, 4, Qt::AlignHCenter);
    grid->addWidget(label(QStringLiteral("COB-ID client->server")), 4, 0);
    grid->addWidget(COBIDTxt[0], 4, 1);
    grid->addWidget(picture(indexed("COBID11BitPic", 0), SDOClientServerBitChk), 4, 2, Qt::AlignHCenter);
    // Spans rows 4 and 5, as the valid box belongs to both COB-IDs.
    grid->addWidget(picture(QStringLiteral("COBIDValidPic"), SDOServerValidChk), 4, 3, 2, 1, Qt::AlignHCenter);
    grid->addWidget(COBIDDefaultValuesBtn[0], 4, 4, Qt::AlignHCenter);
    grid->addWidget(label(QStringLiteral("COB-ID server->client")), 5, 0);
    grid->addWidget(COBIDTxt[1], 5, 1);
    grid->addWidget(picture(indexed("COBID11BitPic", 1), SDOServerClientBitChk), 5, 2, Qt::AlignHCenter);
    grid->addWidget(COBIDDefaultValuesBtn[1], 5, 4, Qt::AlignHCenter);
    grid->setColumnStretch(5, 1);
    grid->setRowStretch(6, 1);
    return page;
}

// Builds four rows for one direction from the same code. The flag picks the side of the PDO
// arrays, receive at 0 and transmit at 1, the prefix in the control names and the kind of field.
// The transmit page alone has inhibit times, which push the transmission type further right.
QWidget* VOKComFrm::buildPdoPage(bool transmit)
{
    auto* page = new QWidget;
    const auto t = static_cast<std::size_t>(transmit);
    const char* prefix = transmit ? "Tx" : "Rx";
    const CobIdField kind = transmit ? CobIdField::TransmitPdo : CobIdField::ReceivePdo;
    auto* grid = new QGridLayout(page);
    grid->addWidget(label(transmit ? QStringLiteral("Transmit PDO COB-ID's") : QStringLiteral("Receive PDO COB-ID's")),
                    0, 0, 1, 2);
    grid->addWidget(label(QStringLiteral("11Bit")), 0, 2, Qt::AlignHCenter);
    grid->addWidget(label(QStringLiteral("Valid")), 0, 3, Qt::AlignHCenter);
    grid->addWidget(label(QStringLiteral("Default")), 0, 4, Qt::AlignHCenter);
    // The type column follows the Default column at 4; on the transmit page the inhibit time and
    // its default button take columns 5 and 6 and move it to 7.
    int typeColumn = 5;
    if (transmit) {
        grid->addWidget(label(QStringLiteral("Inhibit time")), 0, 5);
        grid->addWidget(label(QStringLiteral("Default")), 0, 6, Qt::AlignHCenter);
        typeColumn = 7;
    }
    grid->addWidget(label(QStringLiteral("Transmission Type")), 0, typeColumn);
    for (int i = 0; i < 4; ++i) {
        const auto n = static_cast<std::size_t>(i);
        // The user sees the PDOs counted from 1, while names and keys count from 0: i = 2 on the
        // transmit page gives the tip "Transmit PDO COB-ID 3 (Hex)" on the box TxPDOTxt(2).
        const QString tip = transmit ? QStringLiteral("Transmit PDO COB-ID %1 (Hex)").arg(i + 1)
                                     : QStringLiteral("Receive PDO COB-ID %1 (Hex)").arg(i + 1) + (i == 0 ? QStringLiteral(" ") : QString());
        PdoTxt[t][n] = textBox(QStringLiteral("%1PDOTxt(%2)").arg(QLatin1String(prefix)).arg(i), tip);
        Pdo11BitChk[t][n] = flagBox(QStringLiteral("%1PDO11BitChk(%2)").arg(QLatin1String(prefix)).arg(i),
                                    QStringLiteral("Change between 11 Bit and 29 Bit value"), FlagBox::Format, kind, i);
        addCobIdBox(kind, i, PdoTxt[t][n], Pdo11BitChk[t][n]);
        Pdo11ValidChk[t][n] = flagBox(QStringLiteral("%1PDO11ValidChk(%2)").arg(QLatin1String(prefix)).arg(i),
                                      QStringLiteral("Valid or not valid"), FlagBox::Valid, kind, i);
        // The captures are copies, so each button keeps the number of its own row after the loop
        // has moved on.
        PdoDefaultBtn[t][n] = defaultButton(QStringLiteral("%1PDODefaultBtn(%2)").arg(QLatin1String(prefix)).arg(i),
                                            QStringLiteral("Default COB-ID "), [this, kind, i] { cobIdDefault(cobIdBox(kind, i)); });
        PdoTypeCbo[t][n] = new QComboBox;
        PdoTypeCbo[t][n]->setObjectName(QStringLiteral("%1PDOTypeCbo(%2)").arg(QLatin1String(prefix)).arg(i));
        PdoTypeCbo[t][n]->setToolTip(QStringLiteral("Select Transmission Type"));
        PdoTypeCbo[t][n]->setMinimumWidth(180);
        connect(PdoTypeCbo[t][n], &QComboBox::activated, this, [this, transmit, i] { typeClick(transmit, i); });

        // Row 0 holds the headings, so the PDO with index i stands in row i + 1.
        grid->addWidget(label(QStringLiteral("%1.").arg(i + 1)), i + 1, 0);
        grid->addWidget(PdoTxt[t][n], i + 1, 1);
        grid->addWidget(picture(QStringLiteral("%1PDO11BitPic(%2)").arg(QLatin1String(prefix)).arg(i), Pdo11BitChk[t][n]), i + 1, 2,
                        Qt::AlignHCenter);
        grid->addWidget(picture(QStringLiteral("%1PDO11ValidPic(%2)").arg(QLatin1String(prefix)).arg(i), Pdo11ValidChk[t][n]),
                        i + 1, 3, Qt::AlignHCenter);
        grid->addWidget(PdoDefaultBtn[t][n], i + 1, 4, Qt::AlignHCenter);
        if (transmit) {
            InhibitTimeTxt[n] = textBox(indexed("InhibitTimeTxt", i));
            addNumberBox(NumberField::InhibitTime, i, InhibitTimeTxt[n]);
            InhibitTimeDefaultBtn[n] = defaultButton(indexed("InhibitTimeDefaultBtn", i),
                                                     QStringLiteral("Default Inhibit time"), [this, i] { inhibitTimeDefault(i); });
            grid->addWidget(InhibitTimeTxt[n], i + 1, 5);
            grid->addWidget(InhibitTimeDefaultBtn[n], i + 1, 6, Qt::AlignHCenter);
        }
        grid->addWidget(PdoTypeCbo[t][n], i + 1, typeColumn);
    }
    // The stretch goes to the first free column, 6 when receiving and 8 when transmitting, and to
    // row 5 under the four PDO rows.
    grid->setColumnStretch(typeColumn + 1, 1);
    grid->setRowStretch(5, 1);
    return page;
}

} // namespace korvane::parameters
