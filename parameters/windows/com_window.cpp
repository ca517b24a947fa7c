#include "parameters/windows/com_window.h"

#include "comm/comm_host.h"
#include "comm/error_history.h"
#include "comm/node_list.h"
#include "comm/parameter_transfer.h"
#include "comm/single_object.h"
#include "monitor/compare_marks.h"
#include "monitor/status_texts.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/program_state.h"
#include "shell/core/runtime_error_numbers.h"
#include "shell/core/shared_procedures.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/client_area_placement.h"
#include "shell/ui/color_code.h"
#include "shell/ui/status_icon.h"
#include "shell/ui/named_button.h"
#include "shell/ui/set_and_run.h"
#include "shell/ui/twips.h"
#include "shell/ui/window_services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <stdexcept>

namespace korvane::parameters {

namespace {

using shell::model;
using shell::shared;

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

constexpr int kGridWidths[2] = {170, 280};   // pixels
constexpr int EmergencyTab = 2;

} // namespace

VOKComFrm::VOKComFrm() : page_(model().WorkspaceComm, model().DeviceComm, shared().WorkspaceChanged)
{
    setObjectName(QStringLiteral("VOKComFrm"));
    setWindowTitle(QStringLiteral("VOK-Communication"));
    setFrame(Frame::FixedDialogWithMinimise);

    auto* top = new QHBoxLayout;
    top->addWidget(buildConnectionFrame());
    top->addWidget(buildInformationFrame(), 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buildServicesFrame(), 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    FocusShp = new QFrame(this);
    FocusShp->setObjectName(QStringLiteral("FocusShp"));
    FocusShp->setFrameStyle(QFrame::Box | QFrame::Plain);
    FocusShp->setAttribute(Qt::WA_TransparentForMouseEvents);
    FocusShp->hide();

    connection_.refreshForm = [this] { Refresh_Form(); };
    connection_.showSearchButton = [this](const ButtonTexts& texts) { showSearchButton(texts); };
    connection_.enableSearchButton = [this](bool enabled) { SearchAllBtn->setEnabled(enabled); };
    connection_.showNodeText = [this](const QString& text) { showText(IDTxt, text); };
    connection_.focusWindow = [this] {
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()); frame && frame->mdiArea())
            frame->mdiArea()->setActiveSubWindow(frame);
        activateWindow();
        setFocus();
    };
    commands_.showLastStore = [this](const QString& date, const QString& time) {
        LastAllStoreDateLbl->setText(date);
        LastAllStoreTimeLbl->setText(time);
    };

    for (QWidget* child : findChildren<QWidget*>())
        if (!child->objectName().isEmpty())
            namedControls_.emplace(child->objectName(), child);
    shell::ArrowKeyNavigator::install(this);
}

// ---------------------------------------------------------------- building

QLineEdit* VOKComFrm::textBox(const QString& name, const QString& toolTip)
{
    auto* box = new QLineEdit;
    box->setObjectName(name);
    box->setToolTip(toolTip);
    box->setMaximumWidth(90);
    box->installEventFilter(this);
    return box;
}

void VOKComFrm::onEdit(QLineEdit* box, std::function<void(const QString&)> change)
{
    connect(box, &QLineEdit::textChanged, this, [this, change = std::move(change)](const QString& text) {
        if (!showing_)
            change(text);
    });
}

void VOKComFrm::onEdit(QAbstractButton* box, std::function<void(bool)> click)
{
    connect(box, &QAbstractButton::toggled, this, [this, click = std::move(click)](bool checked) {
        if (!showing_)
            click(checked);
    });
}

QCheckBox* VOKComFrm::checkBox(const QString& name, const QString& toolTip)
{
    auto* box = new QCheckBox;
    box->setObjectName(name);
    box->setToolTip(toolTip);
    box->installEventFilter(this);
    framedBoxes_.push_back(box);
    return box;
}

QCheckBox* VOKComFrm::flagBox(const QString& name, const QString& toolTip, FlagBox box, CobIdField kind, int index)
{
    QCheckBox* control = checkBox(name, toolTip);
    onEdit(control, [this, box, kind, index](bool checked) { page_.setFlag(box, kind, index, checked); });
    flagBoxes_.push_back({box, kind, index, control});
    return control;
}

QPushButton* VOKComFrm::defaultButton(const QString& name, const QString& toolTip, std::function<void()> click)
{
    QPushButton* button = shell::namedButton(nullptr, name, QStringLiteral("..."), toolTip);
    button->setFixedWidth(32);
    connect(button, &QPushButton::clicked, this, std::move(click));
    return button;
}

QWidget* VOKComFrm::picture(const QString& name, QCheckBox* box)
{
    // The comparison paints the picture behind its box.
    auto* pic = new QFrame;
    pic->setObjectName(name);
    pic->setAutoFillBackground(true);
    pic->setProperty("picture", true);
    auto* layout = new QHBoxLayout(pic);
    layout->setContentsMargins(4, 1, 4, 1);
    layout->addWidget(box);
    return pic;
}

void VOKComFrm::setHint(QWidget* control, std::function<QString()> hint)
{
    control->setMouseTracking(true);
    control->installEventFilter(this);
    hints_[control] = std::move(hint);
}

VOKComFrm::CobIdBox& VOKComFrm::addCobIdBox(CobIdField kind, int index, QLineEdit* text, QCheckBox* bitBox)
{
    cobIdBoxes_.push_back({kind, index, text, bitBox});
    onEdit(text, [this, kind, index](const QString&) { cobIdChange(cobIdBox(kind, index)); });
    lostFocus_[text] = [this, kind, index] { cobIdLostFocus(cobIdBox(kind, index)); };
    setHint(text, [this, kind, index] { return page_.cobIdHint(kind, index); });
    return cobIdBoxes_.back();
}

void VOKComFrm::showHint(QWidget* watched, QPoint at)
{
    // A control passes the mouse moves it does not use on to its frame, and
    // each has its own hint: the innermost control under the mouse speaks.
    for (QWidget* w = watched->childAt(at); w != nullptr && w != watched; w = w->parentWidget())
        if (hints_.count(w))
            return;
    if (const auto hint = hints_.find(watched); hint != hints_.end())
        shell::SetStatusText(hint->second());
}

void VOKComFrm::addNumberBox(NumberField kind, int index, QLineEdit* text)
{
    numberBoxes_.push_back({kind, index, text});
    onEdit(text, [this, kind, index](const QString& typed) { page_.typeNumber(kind, index, typed); });
    lostFocus_[text] = [this, kind, index] { numberLostFocus(numberBox(kind, index)); };
    setHint(text, [this, kind, index] { return page_.numberHint(kind, index); });
}

QWidget* VOKComFrm::buildConnectionFrame()
{
    auto* frame = new QGroupBox(QStringLiteral("Choose a device to communicate with"));
    frame->setObjectName(indexed("ComFrames", 0));
    ComFrames[0] = frame;
    setHint(frame, [] { return QStringLiteral("Choose a device to communicate with by \"Search\""); });

    IDTxt = textBox(QStringLiteral("IDTxt"), QStringLiteral("Node ID to connect with"));
    IDTxt->setMaximumWidth(50);
    onEdit(IDTxt, [this](const QString&) { IDTxt_Change(); });
    lostFocus_[IDTxt] = [this] { connection_.IDTxt_LostFocus(); };
    setHint(IDTxt, [] { return NodeIdHint(); });

    AllDevicesCbo = new QComboBox;
    AllDevicesCbo->setObjectName(QStringLiteral("AllDevicesCbo"));
    AllDevicesCbo->setToolTip(QStringLiteral("List of all devices connected by CAN"));
    AllDevicesCbo->setMinimumWidth(150);
    AllDevicesCbo->installEventFilter(this);
    connect(AllDevicesCbo, &QComboBox::activated, this, [this] { AllDevicesCbo_Click(); });

    SearchAllBtn = shell::namedButton(nullptr, QStringLiteral("SearchAllBtn"), QStringLiteral("&Search devices"),
                                      QStringLiteral("Search all devices on the CAN-Bus"));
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
    grid->addLayout(switches, 2, 3);
    return frame;
}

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
        grid->addWidget(label(QString::fromLatin1(captions[i])), i % 3, (i / 3) * 2);
        grid->addWidget(DeviceInfoLbl[static_cast<std::size_t>(i)], i % 3, (i / 3) * 2 + 1);
    }
    return frame;
}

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
    connect(SendCOBIDBtn, &QPushButton::clicked, this, [this] { commands_.SendCOBIDBtn_Click(SSTab1->currentIndex()); });

    SSTab1 = new QTabWidget;
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setFocusPolicy(Qt::StrongFocus);
    setHint(SSTab1->tabBar(), [] { return QStringLiteral("Click to send the COB-ID to Device"); });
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

QWidget* VOKComFrm::buildNodeGuardingPage()
{
    auto* page = new QWidget;
    NodeGuardTxt[0] = textBox(indexed("NodeGuardTxt", 0));
    NodeGuardTxt[1] = textBox(indexed("NodeGuardTxt", 1));
    NodeGuardTxt[2] = textBox(indexed("NodeGuardTxt", 2), QStringLiteral("COB-ID Node guarding (Hex)"));
    addNumberBox(NumberField::GuardTime, 0, NodeGuardTxt[0]);
    addNumberBox(NumberField::LifeTimeFactor, 0, NodeGuardTxt[1]);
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
    grid->setColumnStretch(5, 1);
    grid->setRowStretch(4, 1);
    return page;
}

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
    connect(grid, &QTableWidget::cellClicked, this, [this, index] { EmergencyErrorGrid_RowSelected(index); });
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
    int typeColumn = 5;
    if (transmit) {
        grid->addWidget(label(QStringLiteral("Inhibit time")), 0, 5);
        grid->addWidget(label(QStringLiteral("Default")), 0, 6, Qt::AlignHCenter);
        typeColumn = 7;
    }
    grid->addWidget(label(QStringLiteral("Transmission Type")), 0, typeColumn);
    for (int i = 0; i < 4; ++i) {
        const auto n = static_cast<std::size_t>(i);
        const QString tip = transmit ? QStringLiteral("Transmit PDO COB-ID %1 (Hex)").arg(i + 1)
                                     : QStringLiteral("Receive PDO COB-ID %1 (Hex)").arg(i + 1) + (i == 0 ? QStringLiteral(" ") : QString());
        PdoTxt[t][n] = textBox(QStringLiteral("%1PDOTxt(%2)").arg(QLatin1String(prefix)).arg(i), tip);
        Pdo11BitChk[t][n] = flagBox(QStringLiteral("%1PDO11BitChk(%2)").arg(QLatin1String(prefix)).arg(i),
                                    QStringLiteral("Change between 11 Bit and 29 Bit value"), FlagBox::Format, kind, i);
        addCobIdBox(kind, i, PdoTxt[t][n], Pdo11BitChk[t][n]);
        Pdo11ValidChk[t][n] = flagBox(QStringLiteral("%1PDO11ValidChk(%2)").arg(QLatin1String(prefix)).arg(i),
                                      QStringLiteral("Valid or not valid"), FlagBox::Valid, kind, i);
        PdoDefaultBtn[t][n] = defaultButton(QStringLiteral("%1PDODefaultBtn(%2)").arg(QLatin1String(prefix)).arg(i),
                                            QStringLiteral("Default COB-ID "), [this, kind, i] { cobIdDefault(cobIdBox(kind, i)); });
        PdoTypeCbo[t][n] = new QComboBox;
        PdoTypeCbo[t][n]->setObjectName(QStringLiteral("%1PDOTypeCbo(%2)").arg(QLatin1String(prefix)).arg(i));
        PdoTypeCbo[t][n]->setToolTip(QStringLiteral("Select Transmission Type"));
        PdoTypeCbo[t][n]->setMinimumWidth(180);
        connect(PdoTypeCbo[t][n], &QComboBox::activated, this, [this, transmit, i] { typeClick(transmit, i); });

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
    grid->setColumnStretch(typeColumn + 1, 1);
    grid->setRowStretch(5, 1);
    return page;
}

// ---------------------------------------------------------------- field handlers

VOKComFrm::CobIdBox& VOKComFrm::cobIdBox(CobIdField kind, int index)
{
    for (CobIdBox& box : cobIdBoxes_)
        if (box.kind == kind && box.index == index)
            return box;
    throw std::out_of_range("no such COB-ID box");
}

VOKComFrm::NumberBox& VOKComFrm::numberBox(NumberField kind, int index)
{
    for (NumberBox& box : numberBoxes_)
        if (box.kind == kind && box.index == index)
            return box;
    throw std::out_of_range("no such number box");
}

void VOKComFrm::cobIdChange(const CobIdBox& box)
{
    const CobIdTextResult result = page_.typeCobId(box.kind, box.index, box.text->text());
    showFormat(box, result.bitBoxChecked, result.bitBoxEnabled);
}

void VOKComFrm::cobIdLostFocus(const CobIdBox& box)
{
    showText(box.text, page_.leaveCobId(box.kind, box.index));
    box.text->selectAll();
}

void VOKComFrm::cobIdDefault(const CobIdBox& box)
{
    page_.restoreDefault(box.kind, box.index);
    showCobId(box);
    box.text->selectAll();
}

void VOKComFrm::numberLostFocus(const NumberBox& box)
{
    showText(box.text, page_.leaveNumber(box.kind, box.index));
    box.text->selectAll();
}

void VOKComFrm::inhibitTimeDefault(int index)
{
    page_.restoreInhibitTimeDefault(index);
    const NumberBox& box = numberBox(NumberField::InhibitTime, index);
    showNumber(box);
    box.text->selectAll();
}

void VOKComFrm::typeClick(bool transmit, int index)
{
    QComboBox* list = PdoTypeCbo[transmit][static_cast<std::size_t>(index)];
    if (list->currentIndex() >= 0)
        page_.chooseType(transmit, index, static_cast<std::uint8_t>(list->currentData().toInt()));
}

void VOKComFrm::showCobId(const CobIdBox& box)
{
    const QScopedValueRollback<bool> showing(showing_, true);
    const CobIdView view = page_.showCobId(box.kind, box.index);
    box.text->setText(view.text);
    showFormat(box, view.formatChecked, view.formatEnabled);
    for (const FlagBoxControl& flag : flagBoxes_)
        if (flag.kind == box.kind && flag.index == box.index && flag.box != FlagBox::Format)
            flag.control->setChecked(page_.flagChecked(flag.box, flag.kind, flag.index));
}

void VOKComFrm::showFormat(const CobIdBox& box, bool checked, bool enabled)
{
    const QScopedValueRollback<bool> showing(showing_, true);
    box.bitBox->setChecked(checked);
    box.bitBox->setEnabled(enabled);
}

void VOKComFrm::showNumber(const NumberBox& box)
{
    showText(box.text, page_.numberText(box.kind, box.index));
}

void VOKComFrm::showText(QLineEdit* box, const QString& text)
{
    const QScopedValueRollback<bool> showing(showing_, true);
    box->setText(text);
}

void VOKComFrm::showTypeList(bool transmit, int index)
{
    const TypeListView view = page_.showTypeList(transmit, index, shared().Online, shared().DeviceProfile);
    QComboBox* list = PdoTypeCbo[transmit][static_cast<std::size_t>(index)];
    list->clear();
    for (const TransmissionType& type : view.offered)
        list->addItem(type.text, type.code);
    list->setCurrentIndex(view.selected);
}

void VOKComFrm::ShowFocusFrame(QWidget* control)
{
    constexpr int margin = 1;   // 10 twips outside the control
    QWidget* host = control->parentWidget();
    QRect area = control->geometry();
    if (host->property("picture").toBool()) {   // around the box and its picture
        area = host->geometry();
        host = host->parentWidget();
    }
    FocusShp->setParent(host);
    FocusShp->setGeometry(area.adjusted(-margin, -margin, margin, margin));
    FocusShp->show();
    FocusShp->raise();
}

// ---------------------------------------------------------------- connection area

void VOKComFrm::IDTxt_Change()
{
    const QString text = connection_.IDTxt_Change(IDTxt->text());
    if (text != IDTxt->text())
        showText(IDTxt, text);
}

int VOKComFrm::selectedNode() const
{
    if (AllDevicesCbo->count() == 0 || AllDevicesCbo->currentIndex() < 0)
        return 0;
    return AllDevicesCbo->currentData().toInt();
}

void VOKComFrm::AllDevicesCbo_Click()
{
    connection_.AllDevicesCbo_Click(selectedNode());
}

void VOKComFrm::InterpretBtn_Click()
{
    const QWidget* frame = parentWidget() ? parentWidget() : this;
    const QRect g = frame->geometry();
    connection_.InterpretBtn_Click(shell::pixelsToTwips(g.left()), shell::pixelsToTwips(g.top()),
                                   shell::pixelsToTwips(g.height()));
    takeFocusBackFromLateDecoder();
}

void VOKComFrm::takeFocusBackFromLateDecoder()
{
    // A window that the window system has not mapped yet takes the focus it
    // was given only once it is mapped, after this window has taken the focus
    // back. Take it back again then; a click of the user's own in the decoder
    // ends the watch.
    shell::WindowServices* main = shell::windowServices();
    QWidget* decoder = main ? main->ensureForm(shell::FormId::CANErrorFrm).widget() : nullptr;
    if (decoder == nullptr || !decoder->isVisible() || decoder->isActiveWindow() || !decoder->windowHandle())
        return;
    if (lateDecoder_)
        lateDecoder_->removeEventFilter(this);
    lateDecoder_ = decoder->windowHandle();
    lateDecoder_->installEventFilter(this);
}

void VOKComFrm::showSearchButton(const ButtonTexts& texts)
{
    SearchAllBtn->setText(texts.caption);
    SearchAllBtn->setToolTip(texts.toolTip);
    searchTag_ = texts.tag;
}

void VOKComFrm::SearchDevice(bool silent)
{
    connection_.SearchDevice(silent);
}

// ---------------------------------------------------------------- store and restore

void VOKComFrm::StoreBtn_Click()
{
    commands_.StoreBtn_Click();
}

void VOKComFrm::StoreRestoreCbo_Click()
{
    if (StoreRestoreCbo->currentIndex() < 0)
        return;
    if (const auto buttons = commands_.StoreRestoreCbo_Click(StoreRestoreCbo->currentData().toInt())) {
        StoreBtn->setEnabled(buttons->store);
        RestoreBtn->setEnabled(buttons->restore);
    }
}

// ---------------------------------------------------------------- life cycle

void VOKComFrm::activated()
{
    // The first activation may connect, with its messages: once the
    // activation of the frame is through.
    QTimer::singleShot(0, this, &VOKComFrm::Form_Activate);
}

void VOKComFrm::Form_Load()
{
    shell::PlaceInClientArea(*this, 0, 0);
    OfflineChk->setChecked(shared().Settings.Offline != 0);
    setUpErrorGrids();
}

void VOKComFrm::Form_Activate()
{
    if (!loaded())
        return;
    HasFocus = true;
    Refresh_Form();
    if (!Activated && (shared().Settings.OptionMasks.OptionFlags & shell::OptionAutoConnect))
        connection_.IDTxt_LostFocus();
    Activated = true;
}

void VOKComFrm::Form_Unload()
{
    if (shell::WindowServices* main = shell::windowServices()) {
        shell::SubsystemForm& decoder = main->ensureForm(shell::FormId::CANErrorFrm);
        if (decoder.Active())
            decoder.widget()->close();
    }
    HasFocus = false;
}

bool VOKComFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lateDecoder_) {
        const QEvent::Type type = event->type();
        if (type == QEvent::FocusIn || type == QEvent::MouseButtonPress || type == QEvent::Hide) {
            lateDecoder_->removeEventFilter(this);
            lateDecoder_.clear();
            if (type == QEvent::FocusIn)
                QTimer::singleShot(0, this, [this] { connection_.focusWindow(); });
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseMove:
        if (hints_.count(watched)) {
            const auto* pointer = dynamic_cast<const QSinglePointEvent*>(event);
            showHint(static_cast<QWidget*>(watched), pointer ? pointer->position().toPoint() : QPoint(-1, -1));
        }
        break;
    case QEvent::FocusIn:
        if (auto* box = qobject_cast<QLineEdit*>(watched); box && lostFocus_.count(box))
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
        if (auto* box = qobject_cast<QCheckBox*>(watched);
            box && std::find(framedBoxes_.begin(), framedBoxes_.end(), box) != framedBoxes_.end())
            ShowFocusFrame(box);
        break;
    case QEvent::FocusOut: {
        // Another window taking the activation, a menu, or the window's own
        // unloading is not leaving the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool left = loaded() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        if (const auto leave = lostFocus_.find(watched); left && leave != lostFocus_.end())
            leave->second();
        if (qobject_cast<QCheckBox*>(watched))
            FocusShp->hide();
        break;
    }
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == AllDevicesCbo) {
            connection_.AllDevicesCbo_KeyDown(enter ? 13 : key->key(), selectedNode());
            return enter;
        }
        if (!enter)
            break;
        if (watched == IDTxt) {
            SSTab1->setFocus();   // leaving the box runs its connection rule
            return true;
        }
        if (const auto leave = lostFocus_.find(watched); leave != lostFocus_.end()) {
            leave->second();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- error histories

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
    comm::ErrorHistory& received = comm::errorHistories()[comm::EmergencyHistory];
    received.markShown();
    if (received.count() > 0)
        LastEmergencyIndex = received.newest();
    TotalErrorsLbl[0]->setText(QString::number(model().DeviceComm.PreDefErrorField));
    TotalErrorsLbl[1]->setText(QString::number(received.count()));
}

// Every entry the list holds, newest at the top.
void VOKComFrm::fillGrid(int index)
{
    QTableWidget* grid = EmergencyErrorGrid[static_cast<std::size_t>(index)];
    {
        const QSignalBlocker quiet(grid);
        grid->setRowCount(0);
    }
    for (const ErrorHistoryRow& row : ErrorHistoryRows(index))
        insertGridRow(index, grid->rowCount(), row);
}

void VOKComFrm::insertGridRow(int index, int at, const ErrorHistoryRow& row)
{
    QTableWidget* grid = EmergencyErrorGrid[static_cast<std::size_t>(index)];
    const QSignalBlocker quiet(grid);
    grid->insertRow(at);
    const QStringList cells = row.text.split(QLatin1Char('\t'));
    for (int c = 0; c < cells.size() && c < grid->columnCount(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        item->setData(Qt::UserRole, row.position);
        grid->setItem(at, c, item);
    }
}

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
    if (tabPicture(tab) == key)
        return;
    SSTab1->tabBar()->setTabData(tab, key);
    SSTab1->setTabIcon(tab, icon);
}

// ---------------------------------------------------------------- display refresh

void VOKComFrm::PaintCompareColors()
{
    const auto marks = monitor::CommunicationMarks(model().WorkspaceComm, model().DeviceComm, shared().Online);
    for (const monitor::ControlMark& mark : marks) {
        const QString name =
            mark.index < 0 ? mark.control : QStringLiteral("%1(%2)").arg(mark.control).arg(mark.index);
        if (const auto control = namedControls_.find(name); control != namedControls_.end())
            shell::PaintBackground(*control->second, mark.color);
    }
}

void VOKComFrm::RefreshErrorHistories()
{
    if (!loaded())
        return;
    if (!shared().Online) {
        setTabPicture(EmergencyTab, tabPicture(0), SSTab1->tabIcon(0));
        return;
    }
    const comm::ErrorHistory& received = comm::errorHistories()[comm::EmergencyHistory];
    if (received.changed())
        addNewEmergencies();
    comm::ErrorHistory& field = comm::errorHistories()[comm::FieldHistory];
    if (field.changed()) {
        fillGrid(0);
        field.setChanged(false);
        TotalErrorsLbl[0]->setText(QString::number(model().DeviceComm.PreDefErrorField));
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
    comm::ErrorHistory& received = comm::errorHistories()[comm::EmergencyHistory];
    QTableWidget* grid = EmergencyErrorGrid[1];
    for (const int p : received.unshown()) {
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
    comm::ErrorHistory& history = comm::errorHistories()[static_cast<std::size_t>(index)];
    history.clear();
    history.setChanged(false);
    TotalErrorsLbl[static_cast<std::size_t>(index)]->setText(QStringLiteral("0"));
    if (index != 0 || !shared().Online)
        return;
    comm::WriteObject(0x100300, 0.0, static_cast<std::int16_t*>(nullptr));
    // Until the next whole second of the time of day, half a second on at most
    // one second; counted on the program's clock so midnight cannot stall it.
    const double seconds = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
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
    if (!decoder.Active() || row < 0 || !grid->item(row, 0))
        return;
    const int p = grid->item(row, 0)->data(Qt::UserRole).toInt();
    const comm::ErrorHistoryEntry& e = comm::errorHistories()[static_cast<std::size_t>(index)].at(p);
    decoder.IsVOKDevice = shared().Online ? shared().DeviceProfile : -1;
    decoder.SetEmergencyError(e.ErrorCode, e.ErrorRegister, e.Data, index);
}

// ---------------------------------------------------------------- Refresh_Form

void VOKComFrm::refreshStep(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception&) {
        shell::sdoErrorServices().AddSdoError(0, 0, -1, 1, 0, shell::InvalidProcedureCall);
    }
}

void VOKComFrm::Refresh_Form()
{
    const QScopedValueRollback<bool> showing(showing_, true);
    const shell::CommData& ws = model().WorkspaceComm;
    const shell::CommData& dev = model().DeviceComm;
    const comm::NodeList& devices = comm::nodeList();

    refreshStep([&] { MasterChk->setChecked(shared().Master == 1); });
    refreshStep([&] { DeviceNoLbl->setText(QString::number(devices.count())); });
    refreshStep([&] {
        {
            const QSignalBlocker quiet(AllDevicesCbo);
            AllDevicesCbo->clear();
        }
        const auto select = [&](int index) {
            connection_.SkipDeviceListClick = true;
            shell::setValueAndRun(*AllDevicesCbo, index, [this](int) { AllDevicesCbo_Click(); });
            connection_.SkipDeviceListClick = false;
        };
        if (devices.count() == 0) {
            AllDevicesCbo->setEnabled(false);
            {
                const QSignalBlocker quiet(AllDevicesCbo);
                AllDevicesCbo->addItem(QStringLiteral("No Device connected"), 0);
            }
            select(0);
            return;
        }
        AllDevicesCbo->setEnabled(true);
        {
            const QSignalBlocker quiet(AllDevicesCbo);
            for (int n = 0; n <= MaxNodeNumber(); ++n)
                if (devices.listed(n))
                    AllDevicesCbo->addItem(devices.entry(n), n);
            AllDevicesCbo->setCurrentIndex(-1);
        }
        for (int i = 0; i < devices.count() && i < AllDevicesCbo->count(); ++i) {
            if (AllDevicesCbo->itemData(i).toInt() == ws.NodeID) {
                select(i);
                break;
            }
        }
    });
    refreshStep([&] { ClearDeviceListBtn->setEnabled(devices.count() > 1); });
    refreshStep([&] {
        DeviceInfoLbl[0]->setText(QString::number(dev.DeviceType & 0xFFFF) + QStringLiteral("    ")
                                  + QString::number(dev.DeviceType / 65536));
        DeviceInfoLbl[1]->setText(QString::number(ws.NodeID));
        DeviceInfoLbl[2]->setText(ws.DeviceName);
        DeviceInfoLbl[3]->setText(ws.HWVersion);
        DeviceInfoLbl[4]->setText(ws.SWVersion);
        DeviceInfoLbl[5]->setText(QString::number(ws.ErrorReg));
    });
    refreshStep([&] { IDTxt->setText(QString::number(ws.NodeID)); });
    refreshStep([&] {
        showNumber(numberBox(NumberField::GuardTime));
        showNumber(numberBox(NumberField::LifeTimeFactor));
        showCobId(cobIdBox(CobIdField::NodeGuarding));
    });
    refreshStep([&] {
        LastAllStoreDateLbl->setText(LastStoreDateText(dev.ConfigDate));
        LastAllStoreTimeLbl->setText(LastStoreTimeText(dev.ConfigTime));
    });
    refreshStep([&] { refreshStoreRestore(); });
    refreshStep([&] { showCobId(cobIdBox(CobIdField::Emergency)); });
    refreshStep([&] {
        COBIDLbl[0]->setText(CobIdFields::IdentifierText(ws.ServerSdoPar[0].COBIDClientToServer));
        COBIDLbl[1]->setText(CobIdFields::IdentifierText(ws.ServerSdoPar[0].COBIDServertoClient));
        showCobId(cobIdBox(CobIdField::SdoClientToServer));
        showCobId(cobIdBox(CobIdField::SdoServerToClient));
    });
    refreshStep([&] {
        const bool enabled = page_.secondServerSdoOpen(shared().Online, shared().DeviceProfile);
        for (QWidget* w : std::initializer_list<QWidget*>{COBIDTxt[0], COBIDTxt[1], SDOClientServerBitChk,
                                                          SDOServerClientBitChk, SDOServerValidChk,
                                                          COBIDDefaultValuesBtn[0], COBIDDefaultValuesBtn[1]})
            w->setEnabled(enabled);
    });
    refreshStep([&] { refreshPdoRows(); });
}

void VOKComFrm::refreshStoreRestore()
{
    const shell::CommData& dev = model().DeviceComm;
    if (dev.StoreLargestSupSubIndex == 0 || !shared().Online) {
        for (QWidget* w : std::initializer_list<QWidget*>{StoreRestoreCbo, StoreBtn, RestoreBtn, StoreAllBtn})
            w->setEnabled(false);
        return;
    }
    StoreBtn->setEnabled(true);
    StoreAllBtn->setEnabled(true);
    StoreRestoreCbo->setEnabled(true);
    if (dev.RestoreLargestSupSubIndex > 0)
        RestoreBtn->setEnabled(true);
    const std::vector<StoreRestoreItem> items = StoreRestoreItems();
    {
        const QSignalBlocker quiet(StoreRestoreCbo);
        StoreRestoreCbo->clear();
        for (const StoreRestoreItem& item : items)
            StoreRestoreCbo->addItem(item.text, item.code);
        StoreRestoreCbo->setCurrentIndex(-1);
    }
    if (items.empty()) {
        const QSignalBlocker quiet(StoreRestoreCbo);
        StoreRestoreCbo->addItem(QStringLiteral("No Selection"));
        StoreRestoreCbo->setEnabled(false);
        return;
    }
    const int par = commands_.StoreRestorePar;
    int index = shell::FindItemData(*StoreRestoreCbo, QVariant(par));
    if (index < 0 && StoreRestoreCbo->count() > par && par >= 0)
        index = par;
    if (index >= 0)
        shell::setValueAndRun(*StoreRestoreCbo, index, [this](int) { StoreRestoreCbo_Click(); });
}

void VOKComFrm::refreshPdoRows()
{
    const std::array<int, 2> lastOpen = page_.lastOpenPdoRows(shared().Online, shared().DeviceProfile);
    for (int t = 0; t < 2; ++t) {
        for (int i = 0; i < 4; ++i) {
            const auto n = static_cast<std::size_t>(i);
            const bool enabled = i <= lastOpen[static_cast<std::size_t>(t)];
            for (QWidget* w : std::initializer_list<QWidget*>{PdoTxt[t][n], Pdo11BitChk[t][n], Pdo11ValidChk[t][n],
                                                              PdoDefaultBtn[t][n], PdoTypeCbo[t][n]})
                w->setEnabled(enabled);
            if (t == 1) {
                InhibitTimeTxt[n]->setEnabled(enabled);
                InhibitTimeDefaultBtn[n]->setEnabled(enabled);
            }
        }
    }
    // Each direction is filled up to its own last open row.
    for (int t = 0; t < 2; ++t) {
        const bool transmit = t == 1;
        for (int i = 0; i <= lastOpen[static_cast<std::size_t>(t)]; ++i) {
            showCobId(cobIdBox(transmit ? CobIdField::TransmitPdo : CobIdField::ReceivePdo, i));
            showTypeList(transmit, i);
            if (transmit)
                showNumber(numberBox(NumberField::InhibitTime, i));
        }
    }
}

} // namespace korvane::parameters
