#include "shell/windows/main_window.h"

#include "shell/core/file_paths.h"
#include "shell/core/parameter_map.h"
#include "shell/core/program_state.h"
#include "shell/core/workspace_defaults.h"
#include "shell/forms/device_commands.h"
#include "shell/ui/ui_service.h"
#include "shell/windows/about_dialog.h"
#include "shell/windows/command_rules.h"
#include "shell/windows/file_header_dialog.h"
#include "shell/windows/options_dialog.h"
#include "shell/windows/print_window.h"
#include "shell/core/user_settings.h"
#include "shell/windows/status_panel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTime>
#include <QToolBar>
#include <QToolButton>

namespace korvane::shell {

namespace {

MainFrm* theInstance = nullptr;
QString theHelpFile;
const QString kStartup = QStringLiteral("Startup");

// A stored flag: "-1" (or "True") is set, "0" (or "False") clear.
bool settingIsTrue(const QString& text)
{
    const QString t = text.trimmed();
    return t != QLatin1String("0") && t.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
}

QIcon toolbarImage(const QString& key)
{
    static const QMap<QString, QStyle::StandardPixmap> images = {
        {"New", QStyle::SP_FileIcon},
        {"Open", QStyle::SP_DialogOpenButton},
        {"Save", QStyle::SP_DialogSaveButton},
        {"Print", QStyle::SP_FileDialogDetailedView},
        {"Com", QStyle::SP_DriveNetIcon},
        {"NerxModul", QStyle::SP_ComputerIcon},
        {"Axis", QStyle::SP_MediaSeekForward},
        {"MsgRec", QStyle::SP_MediaPlay},
        {"Tuning", QStyle::SP_MediaVolume},
        {"User", QStyle::SP_FileDialogContentsView},
        {"Send", QStyle::SP_ArrowUp},
        {"UpdateActualize", QStyle::SP_BrowserReload},
        {"Actualize", QStyle::SP_ArrowDown},
        {"Transfer", QStyle::SP_DriveFDIcon},
        {"Help", QStyle::SP_DialogHelpButton},
    };
    return QApplication::style()->standardIcon(images.value(key, QStyle::SP_CustomBase));
}

QString indexed(const QString& name, int index)
{
    return QStringLiteral("%1(%2)").arg(name).arg(index);
}

} // namespace

MainFrm& MainFrm::instance()
{
    if (!theInstance)
        theInstance = new MainFrm;
    return *theInstance;
}

MainFrm* MainFrm::existing()
{
    return theInstance;
}

void MainFrm::destroyInstance()
{
    delete theInstance;
    theInstance = nullptr;
}

void MainFrm::setHelpFile(const QString& path)
{
    theHelpFile = path;
}

QString MainFrm::helpFile()
{
    return theHelpFile;
}

MainFrm::MainFrm()
    : mdi_(new QMdiArea(this))
{
    setObjectName(QStringLiteral("MainFrm"));
    setCentralWidget(mdi_);
    mdi_->viewport()->setMouseTracking(true);
    mdi_->viewport()->installEventFilter(this);
    connect(mdi_, &QMdiArea::subWindowActivated, this, &MainFrm::onSubWindowActivated);
    resize(1024, 720);

    mainTimer_.setObjectName(QStringLiteral("MainTimer"));
    mainTimer_.setInterval(100);
    connect(&mainTimer_, &QTimer::timeout, this, &MainFrm::RefreshMonitor);

    createMenus();
    createToolbar();
    createStatusbar();
    installDisplayTimer(this);
}

MainFrm::~MainFrm()
{
    disconnect(mdi_, nullptr, this, nullptr);
    mdi_->viewport()->removeEventFilter(this);
    if (displayTimer() == this)
        installDisplayTimer(nullptr);
    for (int slot = 0; slot < OpenFormCount; ++slot)
        installForm(static_cast<OpenForm>(slot), nullptr);
}

QAction* MainFrm::addEntry(QMenu* menu, const QString& name, const QString& caption,
                           const QKeySequence& shortcut)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    menuEntries_.insert(name, action);
    return action;
}

void MainFrm::createMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    connect(addEntry(file, "FileNew", "&New", QKeySequence("Ctrl+N")), &QAction::triggered, this,
            &MainFrm::NewWorkspace);
    connect(addEntry(file, "FileLoad", "&Load...", QKeySequence("Ctrl+L")), &QAction::triggered, this,
            [this] { LoadWorkspace(QString()); });
    connect(addEntry(file, "FileSave", "&Save...", QKeySequence("Ctrl+S")), &QAction::triggered, this,
            [this] { SaveWorkspace(); });
    file->addSeparator();
    connect(addEntry(file, "FilePrnheader", "&File header...", QKeySequence("Ctrl+R")),
            &QAction::triggered, this, &MainFrm::ShowFileHeaderFrm);
    QAction* print = addEntry(file, "Print", "&Print...", QKeySequence("Ctrl+P"));
    print->setEnabled(false);   // never enabled: the Print button opens the print window
    connect(print, &QAction::triggered, this, &MainFrm::ShowPrintFrm);
    file->addSeparator();
    connect(addEntry(file, "FileExit", "E&xit"), &QAction::triggered, this, &QWidget::close);
    file->addSeparator();
    for (int i = 0; i < RecentFiles::kCount; ++i)
        connect(addEntry(file, indexed("Files", i), QString()), &QAction::triggered, this,
                [this, i] { LoadWorkspace(recentFiles.entry(i)); });

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    addEntry(edit, "EditCopy", "&Copy");
    addEntry(edit, "EditPaste", "&Paste");

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    connect(addEntry(view, indexed("ViewDialogs", 0), "VOK-&Communication", QKeySequence(Qt::Key_F11)),
            &QAction::triggered, this, [this] { ToggleForm(FormId::VOKComFrm); });

    QMenu* module = view->addMenu(QStringLiteral("Nerx-&Module"));
    module->setObjectName(QStringLiteral("NerxModuleMnu"));
    module->menuAction()->setObjectName(indexed("ViewDialogs", 1));
    menuEntries_.insert(indexed("ViewDialogs", 1), module->menuAction());
    connect(addEntry(module, indexed("NerxModuleMnu", 0), "&Module", QKeySequence(Qt::Key_F12)),
            &QAction::triggered, this, [this] { ToggleForm(FormId::NerxModuleFrm); });
    connect(addEntry(module, indexed("NerxModuleMnu", 1), "Digital &Inputs"), &QAction::triggered, this,
            [this] { ShowForm(FormId::DIFrm); });
    connect(addEntry(module, indexed("NerxModuleMnu", 2), "Digital &Outputs"), &QAction::triggered, this,
            [this] { ShowForm(FormId::DOFrm); });

    QMenu* axes = view->addMenu(QStringLiteral("Nerx-&Axes"));
    axes->setObjectName(QStringLiteral("Axis"));
    axes->menuAction()->setObjectName(indexed("ViewDialogs", 2));
    menuEntries_.insert(indexed("ViewDialogs", 2), axes->menuAction());
    const Qt::Key axisKeys[] = {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4};
    for (int n = 0; n < 3; ++n)
        connect(addEntry(axes, indexed("Axis", n), QStringLiteral("Axis %1").arg(n + 1), QKeySequence(axisKeys[n])),
                &QAction::triggered, this, [this, n] { OpenAxisFromMenu(n); });

    QMenu* records = view->addMenu(QStringLiteral("&Records"));
    records->setObjectName(QStringLiteral("MsgRecMnu"));
    records->menuAction()->setObjectName(indexed("ViewDialogs", 3));
    menuEntries_.insert(indexed("ViewDialogs", 3), records->menuAction());
    connect(addEntry(records, indexed("MsgRecMnu", 0), "&Message Recorder"), &QAction::triggered, this,
            [this] { ShowForm(FormId::RecGraphicFrm); });
    connect(addEntry(records, indexed("MsgRecMnu", 1), "Record message &definition"), &QAction::triggered,
            this, [this] { ShowModal(FormId::RecMsgDefFrm); });

    connect(addEntry(view, indexed("ViewDialogs", 4), "&User defined values", QKeySequence("Ctrl+U")),
            &QAction::triggered, this, [this] { ToggleForm(FormId::UserValueFrm); });

    QMenu* tuning = view->addMenu(QStringLiteral("&Tuning"));
    tuning->setObjectName(QStringLiteral("TuningAxis"));
    tuning->menuAction()->setObjectName(indexed("ViewDialogs", 5));
    menuEntries_.insert(indexed("ViewDialogs", 5), tuning->menuAction());
    for (int n = 0; n < 3; ++n)
        connect(addEntry(tuning, indexed("TuningAxis", n), QStringLiteral("Axis &%1").arg(n + 1)),
                &QAction::triggered, this, [this, n] { OpenTuning(n); });

    view->addSeparator();
    QAction* toolbarEntry = addEntry(view, "ViewToolbar", "&Toolbar", QKeySequence("Ctrl+T"));
    toolbarEntry->setCheckable(true);
    toolbarEntry->setChecked(true);
    QAction* statusbarEntry = addEntry(view, "ViewStatusbar", "&Statusbar", QKeySequence("Ctrl+B"));
    statusbarEntry->setCheckable(true);
    statusbarEntry->setChecked(true);

    QMenu* update = menuBar()->addMenu(QStringLiteral("&Update"));
    connect(addEntry(update, indexed("Update", 0), "&Send", QKeySequence(Qt::Key_F5)), &QAction::triggered,
            this, [] { deviceCommands().SendWorkspaceToDevice(); });
    connect(addEntry(update, indexed("Update", 1), "&Actualize", QKeySequence(Qt::Key_F6)),
            &QAction::triggered, this, [] { deviceCommands().ActualizeWorkspace(); });
    connect(addEntry(update, indexed("Update", 2), "&Receive", QKeySequence(Qt::Key_F7)),
            &QAction::triggered, this, &MainFrm::Receive);

    QMenu* extras = menuBar()->addMenu(QStringLiteral("E&xtras"));
    connect(addEntry(extras, "ComSetup", "&Communication Setup...", QKeySequence("Ctrl+F2")),
            &QAction::triggered, this, &MainFrm::ShowComSetup);
    connect(addEntry(extras, "OPMODE", "Operational &Mode...", QKeySequence("Ctrl+F3")), &QAction::triggered,
            this, [this] { ShowForm(FormId::OPModeFrm); });
    connect(addEntry(extras, "ExtraTransfer", "&Transfer (Up/Down)...", QKeySequence("Ctrl+F4")),
            &QAction::triggered, this, [this] { ToggleForm(FormId::TransferFrm); });
    connect(addEntry(extras, "SDOErrors", "&Show Internal Errors...", QKeySequence("Ctrl+F5")),
            &QAction::triggered, this, [this] { ShowForm(FormId::ErrorFrm); });
    connect(addEntry(extras, "VOKStartup", "VOK-St&artup...", QKeySequence("Ctrl+F12")), &QAction::triggered,
            this, [this] { ShowForm(FormId::VOKStartupFrm); });
    extras->addSeparator();
    connect(addEntry(extras, "ExtrasOptions", "&Options...", QKeySequence("Ctrl+O")), &QAction::triggered,
            this, &MainFrm::ShowOptionFrm);

    QMenu* info = menuBar()->addMenu(QStringLiteral("&?"));
    connect(addEntry(info, "Info", "&Info", QKeySequence("Ctrl+I")), &QAction::triggered, this,
            &MainFrm::ShowAboutFrm);
    connect(addEntry(info, "InfoHelp", "&Help", QKeySequence("Ctrl+H")), &QAction::triggered, this,
            &MainFrm::ShowHelp);

    connect(toolbarEntry, &QAction::triggered, this, [this, toolbarEntry](bool checked) {
        toolbarEntry->setChecked(checked);
        findChild<QToolBar*>(QStringLiteral("MainToolbar"))->setVisible(checked);
    });
    connect(statusbarEntry, &QAction::triggered, this,
            [this](bool checked) { statusBar()->setVisible(checked); });
}

void MainFrm::addToolButton(const QString& key, const QString& caption, const QString& image,
                            const QString& description, const QString& toolTip)
{
    auto* bar = findChild<QToolBar*>(QStringLiteral("MainToolbar"));
    QAction* action = bar->addAction(toolbarImage(image), caption);
    action->setObjectName(QStringLiteral("MainToolbar.") + key);
    action->setProperty("key", key);
    action->setProperty("image", image);
    action->setWhatsThis(description);
    if (!toolTip.isEmpty())
        action->setToolTip(toolTip);
    toolButtons_.insert(key, action);
}

QToolButton* MainFrm::addDropDownButton(const QString& key, const QString& caption, const QString& image,
                                        const QString& description, const QString& toolTip)
{
    auto* bar = findChild<QToolBar*>(QStringLiteral("MainToolbar"));
    auto* button = new QToolButton(bar);
    button->setObjectName(QStringLiteral("MainToolbar.") + key);
    button->setText(caption);
    button->setIcon(toolbarImage(image));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    button->setWhatsThis(description);
    if (!toolTip.isEmpty())
        button->setToolTip(toolTip);
    auto* menu = new QMenu(button);
    for (int n = 0; n < 3; ++n) {
        QAction* entry = menu->addAction(QStringLiteral("Axis %1").arg(n + 1));
        entry->setObjectName(QStringLiteral("Axis%1").arg(n + 1));
    }
    button->setMenu(menu);
    QAction* action = bar->addWidget(button);
    action->setProperty("key", key);
    action->setProperty("image", image);
    toolButtons_.insert(key, action);
    dropDowns_.insert(key, button);
    return button;
}

void MainFrm::createToolbar()
{
    auto* bar = addToolBar(QStringLiteral("Toolbar"));
    bar->setObjectName(QStringLiteral("MainToolbar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setMovable(false);

    addToolButton("New", "New", "New", "Creates new workspace", "New Workspace");
    addToolButton("Load", "Load", "Open", "Loads a saved workspace", "Load Workspace");
    addToolButton("Save", "Save", "Save", "Saves the workspace prepared at the moment", "Save Workspace");
    addToolButton("Print", "Print", "Print", "Prints actual Data ", "Print Data");
    bar->addSeparator();
    addToolButton("Com", "Com", "Com", "Shows the Nerx-Communication Dialog", "Communication data");
    addToolButton("Modul", "Module", "NerxModul", "Shows the Nerx-Modul Dialog", "VOK-Modul data");
    QToolButton* axis = addDropDownButton("Axis", "Axis 1", "Axis", "Shows the Nerx-Axes Dialog", "Axis data");
    QToolButton* tuning = addDropDownButton("Tuning", "Tuning 1", "Tuning", "Tuning", QString());
    addToolButton("MsgRec", "Record", "MsgRec", "Show the Message Recorder", "Message Recorder");
    addToolButton("User", "User", "User", "Show the User defined parameters Dialog", "User defined data");
    bar->addSeparator();
    addToolButton("Send", "Send", "Send", "Sends changed data to the selected Nerx-Modul", "Send to device");
    addToolButton("Receive", "Receive", "UpdateActualize", "Read data from device and update screen", QString());
    addToolButton("Actualize", "Actualize", "Actualize",
                  "Actualizes tworkspace by data from selected Nerx-Modul ", "Actualize from device parameters");
    addToolButton("Transfer", "Transfer", "Transfer", "Shows the Dialog for File-Transfer", "Up / Download files");
    bar->addSeparator();
    addToolButton("Help", "Help", "Help", "Opens the Helfile", "Help");

    connect(toolButtons_["New"], &QAction::triggered, this, &MainFrm::NewWorkspace);
    connect(toolButtons_["Load"], &QAction::triggered, this, [this] { LoadWorkspace(QString()); });
    connect(toolButtons_["Save"], &QAction::triggered, this, [this] { SaveWorkspace(); });
    connect(toolButtons_["Print"], &QAction::triggered, this, &MainFrm::ShowPrintFrm);
    connect(toolButtons_["Com"], &QAction::triggered, this, [this] { ToggleForm(FormId::VOKComFrm); });
    connect(toolButtons_["Modul"], &QAction::triggered, this, [this] { ToggleForm(FormId::NerxModuleFrm); });
    connect(toolButtons_["MsgRec"], &QAction::triggered, this, [this] { ShowForm(FormId::RecGraphicFrm); });
    connect(toolButtons_["User"], &QAction::triggered, this, [this] { ToggleForm(FormId::UserValueFrm); });
    connect(toolButtons_["Send"], &QAction::triggered, this, [] { deviceCommands().SendWorkspaceToDevice(); });
    connect(toolButtons_["Receive"], &QAction::triggered, this, &MainFrm::Receive);
    connect(toolButtons_["Actualize"], &QAction::triggered, this, [] { deviceCommands().ActualizeWorkspace(); });
    connect(toolButtons_["Transfer"], &QAction::triggered, this, [this] { ToggleForm(FormId::TransferFrm); });
    connect(toolButtons_["Help"], &QAction::triggered, this, &MainFrm::ShowHelp);

    connect(axis, &QToolButton::clicked, this, [this, axis] {
        if (auto n = axisOfCaption(axis->text(), QStringLiteral("Axis ")))
            OpenAxisFromToolbar(*n);
    });
    connect(tuning, &QToolButton::clicked, this, [this, tuning] {
        if (auto n = axisOfCaption(tuning->text(), QStringLiteral("Tuning ")))
            OpenTuning(*n);
    });
    connect(axis->menu(), &QMenu::triggered, this, [this](QAction* a) { onAxisMenu(a->objectName()); });
    connect(tuning->menu(), &QMenu::triggered, this, [this](QAction* a) { onTuningMenu(a->objectName()); });
}

void MainFrm::createStatusbar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("MainStatusbar"));
    bar->setSizeGripEnabled(true);
    struct Panel {
        const char* key;
        const char* text;
        const char* toolTip;
    };
    static const Panel panels[] = {
        {"Status", "Status", "Status and describes"},
        {"Baudrate", "Baudrate:", "Port and baudrate of CAN (CommSetup)"},
        {"OPMODE", "Op-Mode", "Operationel mode (Click for change)"},
        {"Date", "", "Date"},
        {"Time", "", "Time"},
        {"Errors", "Errors", "New Errors occured (green = no errors)"},
        {"DataStatus", "Data", "Status of Data (green = actualized)"},
    };
    for (const Panel& p : panels) {
        auto* panel = new StatusPanel(QString::fromLatin1(p.key), QString::fromLatin1(p.text),
                                      QString::fromLatin1(p.toolTip), bar);
        if (panels_.isEmpty())
            bar->addWidget(panel, 1);
        else
            bar->addPermanentWidget(panel);
        connect(panel, &StatusPanel::clicked, this, &MainFrm::onPanelClicked);
        panels_.insert(panel->key(), panel);
    }
}

QAction* MainFrm::menuEntry(const QString& name) const
{
    return menuEntries_.value(name);
}

QAction* MainFrm::toolButton(const QString& key) const
{
    return toolButtons_.value(key);
}

QToolButton* MainFrm::dropDownButton(const QString& key) const
{
    return dropDowns_.value(key);
}

StatusPanel* MainFrm::panel(const QString& key) const
{
    return panels_.value(key);
}

SubsystemForm* MainFrm::form(FormId id) const
{
    if (id == FormId::TuningFrm)
        return nullptr;
    return forms_[static_cast<size_t>(id)].get();
}

TuningForm* MainFrm::tuningWindow(int slot) const
{
    if (slot < 0 || slot >= 4)
        return nullptr;
    return static_cast<TuningForm*>(tuningWindows_[static_cast<size_t>(slot)].get());
}

void MainFrm::Form_Load()
{
    unloaded_ = false;
    SavePath = QStringLiteral("NoName");
    UpdateCaption();

    const bool toolbarShown = settingIsTrue(GetSetting(kStartup, "MainToolbar", "-1"));
    const bool statusbarShown = settingIsTrue(GetSetting(kStartup, "MainStatusbar", "-1"));
    menuEntry("ViewToolbar")->setChecked(toolbarShown);
    findChild<QToolBar*>(QStringLiteral("MainToolbar"))->setVisible(toolbarShown);
    menuEntry("ViewStatusbar")->setChecked(statusbarShown);
    statusBar()->setVisible(statusbarShown);

    shared().WorkDir = GetSetting(kStartup, "WorkDir");
    for (int n = 1; n <= RecentFiles::kCount; ++n)
        recentFiles.setEntry(n - 1, GetSetting(kStartup, QStringLiteral("LastSaved%1").arg(n)));
    recentFiles.CleanRecentFiles(FileExists);
    ShowRecentFiles();

    ShowBaudrate();
    panel("DataStatus")->setPicture(QStringLiteral("GreenPoint"));
    panel("Errors")->setPicture(QStringLiteral("GreenPoint"));

    ShowToolbarButtons();
    ShowStatusbarPanels();
    EnableOnlineCommands();
    lastOnline_ = shared().Online;
    mainTimer_.start();
}

void MainFrm::Form_Unload()
{
    SaveSetting(kStartup, "MainToolbar", menuEntry("ViewToolbar")->isChecked() ? "-1" : "0");
    SaveSetting(kStartup, "MainStatusbar", menuEntry("ViewStatusbar")->isChecked() ? "-1" : "0");
    SaveSetting(kStartup, "WorkDir", shared().WorkDir);
    for (int n = 1; n <= RecentFiles::kCount; ++n)
        SaveSetting(kStartup, QStringLiteral("LastSaved%1").arg(n), recentFiles.entry(n - 1));
    unloaded_ = true;
    shared().ExitRequested = true;
}

void MainFrm::closeEvent(QCloseEvent* event)
{
    if (unloaded_) {
        event->accept();
        return;
    }
    if (shared().AutoPhaseAxis != 0) {
        event->ignore();
        return;
    }
    if (shared().WorkspaceChanged) {
        const MsgResult answer = showMessage(
            QStringLiteral("The workspace has been changed.\rWould you like to save it ?"),
            QStringLiteral("Save Workspace?"), MsgIcon::Question, MsgButtons::YesNoCancel);
        if (answer == MsgResult::Cancel || (answer == MsgResult::Yes && SaveWorkspace() == 1)) {
            event->ignore();
            return;
        }
    }
    Form_Unload();
    event->accept();
}

bool MainFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mdi_->viewport() && event->type() == QEvent::MouseMove)
        SetStatusText(QString());
    // A child window that hides itself (closed by Esc or its own button) takes
    // its frame along; the frame's own minimising hides it too and stays.
    if (event->type() == QEvent::HideToParent) {
        auto* window = qobject_cast<QWidget*>(watched);
        auto* sub = window ? qobject_cast<QMdiSubWindow*>(window->parentWidget()) : nullptr;
        if (sub && !(sub->windowState() & Qt::WindowMinimized) && !sub->isShaded())
            sub->hide();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainFrm::ShowToolbarButtons()
{
    const std::int32_t mask = shared().Settings.OptionMasks.ToolbarMask;
    for (size_t bit = 0; bit < kToolbarMaskKeys.size(); ++bit)
        if (QAction* button = toolButton(QString::fromLatin1(kToolbarMaskKeys[bit])))
            button->setVisible(maskHasBit(mask, static_cast<int>(bit)));
}

void MainFrm::ShowStatusbarPanels()
{
    const std::int32_t mask = shared().Settings.OptionMasks.StatusbarMask;
    for (size_t bit = 0; bit < kStatusPanelKeys.size(); ++bit)
        panel(QString::fromLatin1(kStatusPanelKeys[bit]))->setVisible(maskHasBit(mask, static_cast<int>(bit)));
}

void MainFrm::EnableOnlineCommands()
{
    const SharedState& s = shared();
    const bool transfer = transferEnabled(s.Online, s.Settings.OptionMasks.OptionFlags);
    menuEntry("ExtraTransfer")->setEnabled(transfer);
    toolButton("Transfer")->setEnabled(transfer);
    if (SubsystemForm* window = form(FormId::TransferFrm); window && window->Active()) {
        if (transfer)
            static_cast<TransferForm*>(window)->ProjectFileList_Click();
        else
            window->widget()->close();
    }
    if (SubsystemForm* window = form(FormId::ComFrm); window && window->Active())
        static_cast<ComSetupForm*>(window)->SetChangeParamEnabled(
            changeParamEnabled(s.DeviceProfile, s.Settings.OptionMasks.OptionFlags));
}

void MainFrm::SetStatusText(const QString& text)
{
    panel("Status")->setText(text);
}

void MainFrm::ShowBaudrate()
{
    panel("Baudrate")->setText(baudratePanelText(shared().ComFrm.Baudrate, shared().ComFrm.Port));
}

void MainFrm::RefreshMonitor()
{
    const SharedState& s = shared();
    const DeviceCommandStates states = deviceCommandStates(s.Online, s.DeviceProfile);
    for (const char* key : {"Send", "Actualize"})
        toolButton(QString::fromLatin1(key))->setEnabled(states.sendAndActualize);
    menuEntry("Update(0)")->setEnabled(states.sendAndActualize);
    menuEntry("Update(1)")->setEnabled(states.sendAndActualize);
    for (const char* key : {"Axis", "Tuning", "Modul"}) {
        toolButton(QString::fromLatin1(key))->setEnabled(states.deviceWindows);
        if (QToolButton* dropDown = dropDownButton(QString::fromLatin1(key)))
            dropDown->setEnabled(states.deviceWindows);
    }
    for (const char* name : {"ViewDialogs(1)", "ViewDialogs(2)", "ViewDialogs(5)", "VOKStartup"})
        menuEntry(QString::fromLatin1(name))->setEnabled(states.deviceWindows);

    const QDateTime now = QDateTime::currentDateTime();
    panel("Date")->setText(QLocale().toString(now.date(), QLocale::ShortFormat));
    panel("Time")->setText(QLocale().toString(now.time(), QLocale::LongFormat));
    panel("DataStatus")->setPicture(WorkspaceMatchesDevice() ? QStringLiteral("GreenPoint")
                                                             : QStringLiteral("RedPoint"));
    if (s.Online != lastOnline_) {
        lastOnline_ = s.Online;
        RefreshOpenForms();
    }
    EnableOnlineCommands();
}

void MainFrm::stop()
{
    mainTimer_.stop();
}

void MainFrm::start()
{
    mainTimer_.start();
}

void MainFrm::UpdateCaption()
{
    const QString name = SavePath == QLatin1String("NoName") ? SavePath : FileNameOfPath(SavePath);
    setWindowTitle(shared().AppName + QStringLiteral("  -  ") + name);
}

void MainFrm::ShowRecentFiles()
{
    for (int i = 0; i < RecentFiles::kCount; ++i)
        menuEntry(indexed("Files", i))->setText(FileNameOfPath(recentFiles.entry(i)));
}

SubsystemForm& MainFrm::ensureForm(FormId id)
{
    auto& slot = forms_[static_cast<size_t>(id)];
    if (!slot) {
        slot = createForm(id);
        QWidget* window = slot->widget();
        if (isChildForm(id)) {
            QMdiSubWindow* sub = mdi_->addSubWindow(window);
            sub->setAttribute(Qt::WA_DeleteOnClose, false);
            window->installEventFilter(this);
            // Wide enough for its title beside the icon and the three buttons.
            const int button = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
            const QFontMetrics titleFont(QApplication::font("QMdiSubWindowTitleBar"));
            sub->setMinimumWidth(titleFont.horizontalAdvance(window->windowTitle()) + 5 * button);
        } else if (!isModalForm(id)) {
            window->setParent(this, Qt::Window | Qt::Tool);
        }
        switch (id) {
        case FormId::VOKComFrm: installForm(OpenForm::VOKComFrm, slot.get()); break;
        case FormId::NerxModuleFrm: installForm(OpenForm::NerxModuleFrm, slot.get()); break;
        case FormId::NerxAxesFrm: installForm(OpenForm::NerxAxesFrm, slot.get()); break;
        case FormId::UserValueFrm: installForm(OpenForm::UserValueFrm, slot.get()); break;
        case FormId::DOFrm: installForm(OpenForm::DOFrm, slot.get()); break;
        case FormId::DIFrm: installForm(OpenForm::DIFrm, slot.get()); break;
        default: break;
        }
    }
    return *slot;
}

QMdiSubWindow* MainFrm::subWindowOf(const SubsystemForm& f) const
{
    return qobject_cast<QMdiSubWindow*>(const_cast<SubsystemForm&>(f).widget()->parentWidget());
}

void MainFrm::focusForm(SubsystemForm& f)
{
    QWidget* window = f.widget();
    if (!window->isEnabled())
        return;
    if (QMdiSubWindow* sub = subWindowOf(f))
        mdi_->setActiveSubWindow(sub);
    else
        window->activateWindow();
    window->setFocus();
}

void MainFrm::onSubWindowActivated(QMdiSubWindow* window)
{
    for (auto& f : forms_)
        if (f && subWindowOf(*f))
            f->HasFocus = window && subWindowOf(*f) == window;
}

void MainFrm::ToggleForm(FormId id)
{
    SubsystemForm& f = ensureForm(id);
    QMdiSubWindow* sub = subWindowOf(f);
    QWidget* frame = sub ? static_cast<QWidget*>(sub) : f.widget();
    const bool normal = frame->isVisible() && !frame->isMinimized() && !frame->isMaximized();
    const ToggleResult result = toggleWindow(normal, f.HasFocus);
    f.widget()->show();
    if (result.minimise) {
        frame->showMinimized();
    } else {
        frame->showNormal();
        focusForm(f);
    }
    f.HasFocus = result.hasFocus;
}

void MainFrm::ShowForm(FormId id, bool giveFocus)
{
    SubsystemForm& f = ensureForm(id);
    f.widget()->show();
    f.widget()->raise();
    if (giveFocus)
        focusForm(f);
}

void MainFrm::ShowModal(FormId id)
{
    SubsystemForm& f = ensureForm(id);
    if (auto* dialog = qobject_cast<QDialog*>(f.widget()))
        ui().execDialog(*dialog);
}

void MainFrm::OpenAxisFromMenu(int n)
{
    const auto axis = menuAxisTarget(n, model().WorkspaceModul.AxesNum);
    if (!axis)
        return;
    auto& window = static_cast<AxesForm&>(ensureForm(FormId::NerxAxesFrm));
    window.widget()->show();
    window.SelectedAxis = *axis;
    window.HasFocus = true;
    window.Refresh_Form();
    focusForm(window);
}

void MainFrm::OpenAxisFromToolbar(int axis)
{
    const auto target = toolbarAxisTarget(axis, model().WorkspaceModul.AxesNum);
    if (!target)
        return;
    auto& window = static_cast<AxesForm&>(ensureForm(FormId::NerxAxesFrm));
    window.widget()->show();
    window.SelectedAxis = *target;
    window.HasFocus = true;
    window.ShowFirstPage();
    window.Refresh_Form();
    focusForm(window);
}

void MainFrm::onAxisMenu(const QString& key)
{
    QToolButton* button = dropDownButton("Axis");
    const auto axis = axisOfMenuKey(key);
    if (!axis || !axisOfCaption(button->text(), QStringLiteral("Axis ")))
        return;
    button->setText(dropDownCaption(QStringLiteral("Axis "), *axis));
    OpenAxisFromToolbar(*axis);
}

void MainFrm::onTuningMenu(const QString& key)
{
    QToolButton* button = dropDownButton("Tuning");
    const auto axis = axisOfMenuKey(key);
    if (!axis || !axisOfCaption(button->text(), QStringLiteral("Tuning ")))
        return;
    button->setText(dropDownCaption(QStringLiteral("Tuning "), *axis));
    OpenTuning(*axis);
}

void MainFrm::OpenTuning(int axis)
{
    auto& slot = tuningWindows_[static_cast<size_t>(axis)];
    if (!slot) {
        slot = createForm(FormId::TuningFrm);
        slot->widget()->setParent(this, Qt::Window | Qt::Tool);
        slot->widget()->setObjectName(QStringLiteral("TuningFrm(%1)").arg(axis));
    }
    auto& window = static_cast<TuningForm&>(*slot);
    window.AxisTitle = tuningWindowTitle(axis, model().WorkspaceAxes[static_cast<size_t>(axis)].Desc);
    window.Commtmout = shared().Settings.SDOVTimeOut;
    window.Axis = axis;
    window.TxPDO = 3 + axis;
    window.RxPDO = 9 + axis;
    window.ApplySettings();
    window.widget()->show();
    window.widget()->activateWindow();
    window.widget()->setFocus();
}

void MainFrm::ShowComSetup()
{
    if (ensureForm(FormId::ComFrm).widget()->isEnabled())
        ShowForm(FormId::ComFrm);
}

void MainFrm::SearchDevice(bool silent)
{
    static_cast<ComForm&>(ensureForm(FormId::VOKComFrm)).SearchDevice(silent);
}

void MainFrm::Receive()
{
    SearchDevice(true);
    if (shared().Settings.OptionMasks.OptionFlags & kOptionAutoActualize)
        deviceCommands().ActualizeWorkspace();
}

void MainFrm::onPanelClicked(const QString& key)
{
    if (key == QLatin1String("Baudrate"))
        ShowComSetup();
    else if (key == QLatin1String("OPMODE"))
        ShowForm(FormId::OPModeFrm);
    else if (key == QLatin1String("Errors"))
        ShowForm(FormId::ErrorFrm);
}

void MainFrm::ShowHelp()
{
    if (!ui().showHelp(theHelpFile))
        showMessage(QStringLiteral("The help file could not be opened:\r") + theHelpFile,
                    shared().AppName, MsgIcon::Exclamation);
}

void MainFrm::ShowPrintFrm()
{
    PrintFrm& window = PrintFrm::instance(this);
    window.show();   // without the focus
}

void MainFrm::ShowFileHeaderFrm()
{
    FileHeaderFrm dialog(this);
    ui().execDialog(dialog);
}

void MainFrm::ShowOptionFrm()
{
    OptionFrm dialog(this);
    ui().execDialog(dialog);
    EnableOnlineCommands();
}

void MainFrm::ShowAboutFrm()
{
    AboutFrm dialog(this);
    ui().execDialog(dialog);
}

} // namespace korvane::shell
