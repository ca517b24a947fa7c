/*
 * Builds the program's main frame and carries out its commands. The constructor creates menus,
 * toolbar and status bar, files their entries in maps by name and connects them to handlers, which
 * open windows or call the device commands. Windows are created at first use and then kept for
 * later showings. Form_Load applies the stored settings and starts the monitor timer; on closing,
 * the other windows are asked and unloaded before Form_Unload writes the settings back. Shared
 * option masks and flags decide which buttons and panels are visible and which online commands are
 * enabled.
 */
#include "shell/windows/main_window.h"

#include "shell/core/can_objects.h"
#include "shell/core/file_paths.h"
#include "shell/core/parameter_map.h"
#include "shell/core/program_state.h"
#include "shell/core/workspace_defaults.h"
#include "shell/forms/device_commands.h"
#include "shell/forms/stand_in_forms.h"
#include "shell/ui/child_window.h"
#include "shell/ui/menu_keys_first.h"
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
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QTime>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <exception>
#include <functional>
#include <vector>

namespace korvane::shell {

namespace {

// Null until instance() first runs and again after destroyInstance(); existing() hands it out
// without creating a frame.
MainFrm* theInstance = nullptr;
QString theHelpFile;
const QString kStartup = QStringLiteral("Startup");

// A stored flag: "-1" (or "True") is set, "0" (or "False") clear.
bool settingIsTrue(const QString& text)
{
    const QString t = text.trimmed();
    // Any text other than these two counts as set, an empty one included: " 0 " is trimmed and
    // clear, "1" is set.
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
    // A key that is not in the table falls back to SP_CustomBase, and what icon that gives is up
    // to the style in use.
    return QApplication::style()->standardIcon(images.value(key, QStyle::SP_CustomBase));
}

// Builds the names of numbered entries: indexed("Files", 2) gives "Files(2)". Entries are stored
// and looked up under this form, so both sides have to use it.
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
    // A child window larger than the client area stays reachable.
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without tracking, Qt reports mouse moves only while a button is held down. eventFilter needs
    // the plain moves to clear the status text.
    mdi_->viewport()->setMouseTracking(true);
    mdi_->viewport()->installEventFilter(this);
    // A filter on the application object sees events before the widgets they are meant for, and
    // before filters set on those widgets.
    QApplication::instance()->installEventFilter(new MenuKeysFirst(this));
    connect(mdi_, &QMdiArea::subWindowActivated, this, &MainFrm::onSubWindowActivated);
    resize(1024, 720);

    mainTimer_.setObjectName(QStringLiteral("MainTimer"));
    // Ticks every 100 ms, about ten times a second, but only once Form_Load or start() sets it
    // going.
    mainTimer_.setInterval(100);
    connect(&mainTimer_, &QTimer::timeout, this, &MainFrm::RefreshMonitor);

    createMenus();
    createToolbar();
    createStatusbar();
    // Has to follow createMenus and createToolbar, since it finds the entries and buttons by name
    // in the maps those two fill.
    connectCommands();
    // The frame offers itself as display and window services only after its bars and panels exist,
    // because those calls reach straight into them.
    installDisplayTimer(this);
    installWindowServices(this);
    installDrivingWindowServices(this);
}

MainFrm::~MainFrm()
{
    // Qt deletes the MDI area as a child of the frame, after the members of this class are gone.
    // An activation signal or a filtered event arriving then would make the handlers walk forms_
    // after its end.
    disconnect(mdi_, nullptr, this, nullptr);
    mdi_->viewport()->removeEventFilter(this);
    // Each service is withdrawn only while it is still this frame, so one installed by another
    // object in the meantime stays in place.
    if (displayTimer() == this)
        installDisplayTimer(nullptr);
    if (windowServices() == this)
        installWindowServices(nullptr);
    if (&drivingWindowServices() == this)
        installDrivingWindowServices(nullptr);
    // ensureForm passed plain pointers to windows that forms_ holds. They are taken back here,
    // before the members are destroyed.
    for (int id = 0; id < kFormIdCount; ++id)
        installForm(static_cast<FormId>(id), nullptr);
}

// The name is both the object name and the key in menuEntries_, so it has to be unique: a second
// entry of the same name would take the first one's place in the map.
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
    addEntry(file, MenuFileNew, "&New", QKeySequence("Ctrl+N"));
    addEntry(file, MenuFileLoad, "&Load...", QKeySequence("Ctrl+L"));
    addEntry(file, MenuFileSave, "&Save...", QKeySequence("Ctrl+S"));
    file->addSeparator();
    connect(addEntry(file, "FilePrnheader", "&File header...", QKeySequence("Ctrl+R")),
            &QAction::triggered, this, &MainFrm::ShowFileHeaderFrm);
    // Never enabled: the Print button opens the print window.
    addEntry(file, MenuPrint, "&Print...", QKeySequence("Ctrl+P"))->setEnabled(false);
    file->addSeparator();
    connect(addEntry(file, "FileExit", "E&xit"), &QAction::triggered, this, &QWidget::close);
    file->addSeparator();
    // The rows are created once and without text; ShowRecentFiles fills them. Each row looks up
    // its path when it is triggered, so a changed list needs no new connections.
    for (int i = 0; i < RecentFiles::kCount; ++i)
        connect(addEntry(file, indexed("Files", i), QString()), &QAction::triggered, this,
                [this, i] { LoadWorkspace(recentFiles.entry(i)); });

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    addEntry(edit, "EditCopy", "&Copy");
    addEntry(edit, "EditPaste", "&Paste");

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    addEntry(view, MenuCommunication, "VOK-&Communication", QKeySequence(Qt::Key_F11));

    QMenu* module = view->addMenu(QStringLiteral("Nerx-&Module"));
    module->setObjectName(QStringLiteral("NerxModuleMnu"));
    module->menuAction()->setObjectName(MenuModuleMenu);
    // addEntry files only the actions it creates, so a submenu's own action is filed by hand. That
    // lets SetMenuEntryEnabled switch a whole submenu by name.
    menuEntries_.insert(MenuModuleMenu, module->menuAction());
    addEntry(module, MenuModule, "&Module", QKeySequence(Qt::Key_F12));
    connect(addEntry(module, indexed("NerxModuleMnu", 1), "Digital &Inputs"), &QAction::triggered, this,
            [this] { ShowForm(FormId::DIFrm); });
    connect(addEntry(module, indexed("NerxModuleMnu", 2), "Digital &Outputs"), &QAction::triggered, this,
            [this] { ShowForm(FormId::DOFrm); });

    QMenu* axes = view->addMenu(QStringLiteral("Nerx-&Axes"));
    axes->setObjectName(QStringLiteral("Axis"));
    axes->menuAction()->setObjectName(MenuAxesMenu);
    menuEntries_.insert(MenuAxesMenu, axes->menuAction());
    // The index counts from 0 and the caption from 1: n = 1 is filed as "Axis(1)", reads "Axis 2"
    // and takes F3.
    const Qt::Key axisKeys[] = {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4};
    for (int n = 0; n < 3; ++n)
        connect(addEntry(axes, indexed("Axis", n), QStringLiteral("Axis %1").arg(n + 1), QKeySequence(axisKeys[n])),
                &QAction::triggered, this, [this, n] { OpenAxisFromMenu(n); });

    QMenu* records = view->addMenu(QStringLiteral("&Records"));
    records->setObjectName(QStringLiteral("MsgRecMnu"));
    records->menuAction()->setObjectName(indexed("ViewDialogs", 3));
    menuEntries_.insert(indexed("ViewDialogs", 3), records->menuAction());
    addEntry(records, MenuRecorder, "&Message Recorder");
    connect(addEntry(records, indexed("MsgRecMnu", 1), "Record message &definition"), &QAction::triggered,
            this, [this] { ShowModal(FormId::RecMsgDefFrm); });

    addEntry(view, MenuUserValues, "&User defined values", QKeySequence("Ctrl+U"));

    QMenu* tuning = view->addMenu(QStringLiteral("&Tuning"));
    tuning->setObjectName(QStringLiteral("TuningAxis"));
    tuning->menuAction()->setObjectName(MenuTuningMenu);
    menuEntries_.insert(MenuTuningMenu, tuning->menuAction());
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
    addEntry(update, MenuSend, "&Send", QKeySequence(Qt::Key_F5));
    addEntry(update, MenuActualize, "&Actualize", QKeySequence(Qt::Key_F6));
    addEntry(update, MenuReceive, "&Receive", QKeySequence(Qt::Key_F7));

    QMenu* extras = menuBar()->addMenu(QStringLiteral("E&xtras"));
    connect(addEntry(extras, "ComSetup", "&Communication Setup...", QKeySequence("Ctrl+F2")),
            &QAction::triggered, this, &MainFrm::ShowComSetup);
    connect(addEntry(extras, "OPMODE", "Operational &Mode...", QKeySequence("Ctrl+F3")), &QAction::triggered,
            this, [this] { ShowForm(FormId::OPModeFrm); });
    addEntry(extras, MenuTransfer, "&Transfer (Up/Down)...", QKeySequence("Ctrl+F4"));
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
    addEntry(info, MenuHelp, "&Help", QKeySequence("Ctrl+H"));

    // Connected to triggered, which a user's choice emits and setChecked does not. toolbar_ is not
    // created until createToolbar runs; the handler reads the member when it is triggered, so the
    // order does no harm.
    connect(toolbarEntry, &QAction::triggered, this, [this, toolbarEntry](bool checked) {
        toolbarEntry->setChecked(checked);
        toolbar_->setVisible(checked);
    });
    connect(statusbarEntry, &QAction::triggered, this,
            [this](bool checked) { statusBar()->setVisible(checked); });
}

// The key names the command, the image only its icon, and the two may differ: the button "Load"
// uses the image "Open". It is filed under the plain key, while its object name becomes
// "MainToolbar.Load".
void MainFrm::addToolButton(const QString& key, const QString& caption, const QString& image,
                            const QString& description, const QString& toolTip)
{
    QAction* action = toolbar_->addAction(toolbarImage(image), caption);
    action->setObjectName(QStringLiteral("MainToolbar.") + key);
    action->setProperty("key", key);
    action->setProperty("image", image);
    action->setWhatsThis(description);
    // Left unset, the tool tip is the one Qt derives from the action's text.
    if (!toolTip.isEmpty())
        action->setToolTip(toolTip);
    toolButtons_.insert(key, action);
}

// Creates a button whose face and arrow act separately: the face gives clicked, the arrow opens a
// menu of three axes. The menu entries are not connected here; createToolbar does that for both
// buttons.
QToolButton* MainFrm::addDropDownButton(const QString& key, const QString& caption, const QString& image,
                                        const QString& description, const QString& toolTip)
{
    auto* button = new QToolButton(toolbar_);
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
        // This object name is what onAxisMenu and onTuningMenu receive as their key, so its form
        // has to suit axisOfMenuKey. The Tuning menu uses the same "Axis1" to "Axis3" names.
        entry->setObjectName(QStringLiteral("Axis%1").arg(n + 1));
    }
    button->setMenu(menu);
    // Two handles are kept for a drop-down. Qt shows and hides a widget in a toolbar through the
    // action returned here, which goes into toolButtons_; caption, menu and enabling need the
    // button itself, which goes into dropDowns_.
    QAction* action = toolbar_->addWidget(button);
    action->setProperty("key", key);
    action->setProperty("image", image);
    toolButtons_.insert(key, action);
    dropDowns_.insert(key, button);
    return button;
}

void MainFrm::createToolbar()
{
    toolbar_ = addToolBar(QStringLiteral("Toolbar"));
    toolbar_->setObjectName(QStringLiteral("MainToolbar"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setMovable(false);

    addToolButton("New", "New", "New", "Creates new workspace", "New Workspace");
    addToolButton("Load", "Load", "Open", "Loads a saved workspace", "Load Workspace");
    addToolButton("Save", "Save", "Save", "Saves the workspace prepared at the moment", "Save Workspace");
    addToolButton("Print", "Print", "Print", "Prints actual Data ", "Print Data");
    toolbar_->addSeparator();
    addToolButton("Com", "Com", "Com", "Shows the Nerx-Communication Dialog", "Communication data");
    addToolButton("Modul", "Module", "NerxModul", "Shows the Nerx-Modul Dialog", "VOK-Modul data");
    QToolButton* axis = addDropDownButton("Axis", "Axis 1", "Axis", "Shows the Nerx-Axes Dialog", "Axis data");
    QToolButton* tuning = addDropDownButton("Tuning", "Tuning 1", "Tuning", "Tuning", QString());
    addToolButton("MsgRec", "Record", "MsgRec", "Show the Message Recorder", "Message Recorder");
    addToolButton("User", "User", "User", "Show the User defined parameters Dialog", "User defined data");
    toolbar_->addSeparator();
    addToolButton("Send", "Send", "Send", "Sends changed data to the selected Nerx-Modul", "Send to device");
    addToolButton("Receive", "Receive", "UpdateActualize", "Read data from device and update screen", QString());
    addToolButton("Actualize", "Actualize", "Actualize",
                  "Actualizes tworkspace by data from selected Nerx-Modul ", "Actualize from device parameters");
    addToolButton("Transfer", "Transfer", "Transfer", "Shows the Dialog for File-Transfer", "Up / Download files");
    toolbar_->addSeparator();
    addToolButton("Help", "Help", "Help", "Opens the Helfile", "Help");

    // The caption holds the chosen axis: onAxisMenu rewrites it, and a click on the face reads it
    // back. A caption that yields no axis makes the click do nothing. The Tuning button works in
    // the same way.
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

// The commands that a menu entry and a tool-bar button both give: one
// handler each, whichever of the two the user takes.
void MainFrm::connectCommands()
{
    struct Command {
        QString menuEntry;
        const char* toolButton;
        std::function<void()> run;
    };
    const Command commands[] = {
        {MenuFileNew, "New", [this] { NewWorkspace(); }},
        {MenuFileLoad, "Load", [this] { LoadWorkspace(QString()); }},
        {MenuFileSave, "Save", [this] { SaveWorkspace(); }},
        {MenuPrint, "Print", [this] { ShowPrintFrm(); }},
        {MenuCommunication, "Com", [this] { ToggleForm(FormId::VOKComFrm); }},
        {MenuModule, "Modul", [this] { ToggleForm(FormId::NerxModuleFrm); }},
        {MenuRecorder, "MsgRec", [this] { ShowForm(FormId::RecGraphicFrm); }},
        {MenuUserValues, "User", [this] { ToggleForm(FormId::UserValueFrm); }},
        {MenuSend, "Send", [] { deviceCommands().SendWorkspaceToDevice(); }},
        {MenuActualize, "Actualize", [] { deviceCommands().ActualizeWorkspace(); }},
        {MenuReceive, "Receive", [this] { Receive(); }},
        {MenuTransfer, "Transfer", [this] { ToggleForm(FormId::TransferFrm); }},
        {MenuHelp, "Help", [this] { ShowHelp(); }},
    };
    // Both names of a row must already be in the maps, as the lookups give null for an unknown
    // one. connect() keeps its own copy of run, so the local table may go out of scope afterwards.
    for (const Command& c : commands) {
        connect(menuEntry(c.menuEntry), &QAction::triggered, this, c.run);
        connect(toolButton(QString::fromLatin1(c.toolButton)), &QAction::triggered, this, c.run);
    }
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
        // The first panel, "Status", takes the spare width on the left. The others are permanent
        // widgets on the right, which Qt does not cover with temporary messages.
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
    // Tuning windows exist once per axis, so there is no single window to return here;
    // tuningWindow() finds them by slot.
    if (id == FormId::TuningFrm)
        return nullptr;
    return forms_[static_cast<size_t>(id)].get();
}

TuningForm* MainFrm::tuningWindow(int slot) const
{
    // Slots 0 to 3 are looked up. A number outside them gives null, as does a slot whose window
    // has not been created yet. The cast rests on ensureTuningWindow filling the slots with
    // TuningFrm forms.
    if (slot < 0 || slot >= 4)
        return nullptr;
    return static_cast<TuningForm*>(tuningWindows_[static_cast<size_t>(slot)].get());
}

void MainFrm::Form_Load()
{
    // Cleared so that closeEvent asks its questions again if the frame is loaded after an earlier
    // unload.
    unloaded_ = false;
    // "NoName" marks a workspace that has no file yet; UpdateCaption compares with this exact
    // text.
    SavePath = QStringLiteral("NoName");
    UpdateCaption();

    // With no stored value the default "-1" shows the bar.
    const bool toolbarShown = settingIsTrue(GetSetting(kStartup, "MainToolbar", "-1"));
    const bool statusbarShown = settingIsTrue(GetSetting(kStartup, "MainStatusbar", "-1"));
    // setChecked does not run the handler connected to triggered, so the visibility of each bar is
    // set separately from its check mark.
    menuEntry("ViewToolbar")->setChecked(toolbarShown);
    toolbar_->setVisible(toolbarShown);
    menuEntry("ViewStatusbar")->setChecked(statusbarShown);
    statusBar()->setVisible(statusbarShown);

    shared().WorkDir = GetSetting(kStartup, "WorkDir");
    // The stored names count from 1 and the list from 0: "LastSaved1" belongs to entry 0, which is
    // the menu row "Files(0)". Form_Unload uses the same shift.
    for (int n = 1; n <= RecentFiles::kCount; ++n)
        recentFiles.setEntry(n - 1, GetSetting(kStartup, QStringLiteral("LastSaved%1").arg(n)));
    // The list is cleaned before the rows are filled, so the menu shows what the cleaning left.
    recentFiles.CleanRecentFiles(FileExists);
    ShowRecentFiles();

    ShowBaudrate();
    panel("DataStatus")->setPicture(QStringLiteral("GreenPoint"));
    panel("Errors")->setPicture(QStringLiteral("GreenPoint"));

    ShowToolbarButtons();
    ShowStatusbarPanels();
    EnableOnlineCommands();
    // Started last, so that the first tick finds the panels, buttons and pictures already set up.
    mainTimer_.start();
}

void MainFrm::Form_Unload()
{
    // The check marks are stored, not the visibility of the bars: Qt reports a bar as not visible
    // whenever the frame around it is hidden.
    SaveSetting(kStartup, "MainToolbar", menuEntry("ViewToolbar")->isChecked() ? "-1" : "0");
    SaveSetting(kStartup, "MainStatusbar", menuEntry("ViewStatusbar")->isChecked() ? "-1" : "0");
    SaveSetting(kStartup, "WorkDir", shared().WorkDir);
    for (int n = 1; n <= RecentFiles::kCount; ++n)
        SaveSetting(kStartup, QStringLiteral("LastSaved%1").arg(n), recentFiles.entry(n - 1));
    // From here on closeEvent accepts at once, so a second close neither asks again nor writes the
    // settings twice.
    unloaded_ = true;
    shared().ExitRequested = true;
}

// Decides in steps whether the program may end, and each step can refuse: a running axis phase,
// the question about saving, then the other windows. Settings are written only after all of them
// have agreed, so a refused close leaves the frame loaded.
void MainFrm::closeEvent(QCloseEvent* event)
{
    if (unloaded_) {
        event->accept();
        return;
    }
    // While AutoPhaseAxis is not 0 the close is refused without a message.
    if (shared().AutoPhaseAxis != 0) {
        event->ignore();
        return;
    }
    if (shared().WorkspaceChanged) {
        const MsgResult answer = showMessage(
            QStringLiteral("The workspace has been changed.\rWould you like to save it ?"),
            QStringLiteral("Save Workspace?"), MsgIcon::Question, MsgButtons::YesNoCancel);
        // Cancel keeps the program open, and so does Yes when SaveWorkspace returns 1. No goes on
        // and leaves the changes unsaved.
        if (answer == MsgResult::Cancel || (answer == MsgResult::Yes && SaveWorkspace() == 1)) {
            event->ignore();
            return;
        }
    }
    if (!closeChildWindows()) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

namespace {

// Runs a window's close handler without Qt's close handling around it, whose
// guards are not unwound when a handler fails with an exception. True when
// the window lets itself be closed.
bool runCloseHandler(QWidget& window)
{
    // closeEvent is protected in QWidget. A derived class may form a pointer to it, which can then
    // be called on another widget; the call is still virtual and reaches the window's own
    // override. No Handler object is created.
    struct Handler : QWidget {
        static void run(QWidget& w, QCloseEvent& event) { (w.*&Handler::closeEvent)(&event); }
    };
    // A new event counts as accepted, so a handler that leaves it alone lets the window close.
    QCloseEvent event;
    Handler::run(window, event);
    return event.isAccepted();
}

} // namespace

// Works on a list of loaded windows in two passes, first the questions and then the unloading.
// DrivingDevice limits the list to the startup window and the tuning windows. With ask false the
// first pass puts no questions, and unload() is told the same. The result is false only when a
// child window refuses in the first pass; one that refuses in the second pass stays shown and does
// not change the result.
bool MainFrm::closeChildWindows(ChildWindows which, bool ask)
{
    // Every window of the program unloads before the frame, so each stores
    // its layout while the settings are still to be written. All are asked
    // first and unload only when none refuses: a refusal leaves every window
    // as it was. One whose handler fails neither keeps the others open nor
    // the program from ending.
    struct Loaded {
        // A handler may delete widgets while the list is still being worked through. QPointer
        // turns null then, which the later checks rely on.
        QPointer<QWidget> window;   // whose close handler unloads it
        QPointer<QWidget> frame;    // what is hidden once it unloaded
    };
    std::vector<Loaded> loaded;
    // Takes arrays of plain and of owning pointers alike. Slots that are empty or hold an inactive
    // form are passed over, so form() may return null here. The frame is the MDI subwindow where
    // there is one, otherwise the widget itself.
    const auto addLoaded = [&](const auto& held) {
        for (const auto& f : held)
            if (f && f->Active())
                loaded.push_back({f->widget(), subWindowOf(*f) ? static_cast<QWidget*>(subWindowOf(*f)) : f->widget()});
    };
    if (which == ChildWindows::DrivingDevice) {
        addLoaded(std::array{form(FormId::VOKStartupFrm)});
        addLoaded(tuningWindows_);
    } else {
        addLoaded(forms_);
        addLoaded(tuningWindows_);
        // Windows the forms do not hold, the print window among them.
        for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Tool windows from ensureForm are also direct children of the frame and may be listed
            // already. Their frame is the window itself, so comparing frames keeps them from being
            // unloaded twice.
            const bool held = std::any_of(loaded.begin(), loaded.end(), [w](const Loaded& l) { return l.frame == w; });
            if (w->isWindow() && w->isVisible() && !held)
                loaded.push_back({w, w});
        }
    }
    // The child windows' closing questions; the other windows' close
    // handlers ask and unload at once, in the second step.
    for (const Loaded& l : loaded) {
        // A question that fails with an exception counts as consent, and the loop goes on to the
        // next window.
        try {
            if (auto* child = qobject_cast<ChildWindow*>(l.window.data()); ask && child && !child->queryUnload())
                return false;
        } catch (const std::exception&) {
        }
    }
    for (const Loaded& l : loaded) {
        try {
            // Child windows unload through their own method; the rest run their close handler. A
            // window that has been deleted meanwhile, or whose handler refuses, is skipped and not
            // hidden.
            if (auto* child = qobject_cast<ChildWindow*>(l.window.data()))
                child->unload(ask);
            else if (!l.window || !runCloseHandler(*l.window))
                continue;
            // Hidden as its own close hides it, so that showing it again
            // loads it again.
            if (l.window)
                l.window->hide();
            // For a child window this hides the MDI frame around it. For a window without one,
            // both pointers name the same widget and the second hide changes nothing.
            if (l.frame)
                l.frame->hide();
        } catch (const std::exception&) {
            // Taken in silently; an unload broken off first hands over what
            // its window still holds for a module, so that the ending names it.
            try {
                if (auto* child = qobject_cast<ChildWindow*>(l.window.data()))
                    child->unloadBrokenOff();
            } catch (const std::exception&) {
            }
        }
    }
    return true;
}

void MainFrm::UnloadDrivingWindows()
{
    // Asks nothing, so no window can refuse in the first pass and the result is not needed.
    closeChildWindows(ChildWindows::DrivingDevice, false);
}

bool MainFrm::SendProcessData()
{
    // True as soon as one active window reports that it sends. The windows checked are the startup
    // window and the tuning windows, the same set that closeChildWindows takes for DrivingDevice;
    // a new kind of sending window would have to be added in both places.
    const auto sends = [](const auto& held) {
        return std::any_of(held.begin(), held.end(),
                           [](const auto& f) { return f && f->Active() && f->SendsProcessData(); });
    };
    return sends(std::array{form(FormId::VOKStartupFrm)}) || sends(tuningWindows_);
}

// The road New and Load take.
bool MainFrm::CloseDrivingWindows() { return closeChildWindows(ChildWindows::DrivingDevice); }

bool MainFrm::eventFilter(QObject* watched, QEvent* event)
{
    // Moving the mouse over the empty part of the MDI area clears the hint left in the status
    // panel.
    if (watched == mdi_->viewport() && event->type() == QEvent::MouseMove)
        SetStatusText(QString());
    // A child window that hides itself (closed by Esc or its own button) takes
    // its frame along; the frame's own minimising hides it too and stays.
    if (event->type() == QEvent::HideToParent) {
        // Child windows report here because addChildWindow sets this filter on them. The parent of
        // such a window is its MDI frame; for a widget with another parent the cast gives null and
        // nothing happens.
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
    // The position of a key in the list is its bit number: a mask of 5 has bits 0 and 2 set and so
    // shows the buttons of keys 0 and 2 and hides the others. A key without a button is passed
    // over.
    for (size_t bit = 0; bit < kToolbarMaskKeys.size(); ++bit)
        if (QAction* button = toolButton(QString::fromLatin1(kToolbarMaskKeys[bit])))
            button->setVisible(maskHasBit(mask, static_cast<int>(bit)));
}

void MainFrm::ShowStatusbarPanels()
{
    const std::int32_t mask = shared().Settings.OptionMasks.StatusbarMask;
    // The same bit order as for the toolbar, but here each key in the list must name a panel made
    // by createStatusbar, as the lookup is used directly.
    for (size_t bit = 0; bit < kStatusPanelKeys.size(); ++bit)
        panel(QString::fromLatin1(kStatusPanelKeys[bit]))->setVisible(maskHasBit(mask, static_cast<int>(bit)));
}

// Brings the transfer command and two open windows into line with the online state and the option
// flags. It has to run again after either changes, as ShowOptionFrm does after its dialog.
void MainFrm::EnableOnlineCommands()
{
    const SharedState& s = shared();
    const bool transfer = transferEnabled(s.Online, s.Settings.OptionMasks.OptionFlags);
    menuEntry(MenuTransfer)->setEnabled(transfer);
    toolButton("Transfer")->setEnabled(transfer);
    // An open transfer window follows its command: while that is enabled its ProjectFileList_Click
    // runs, otherwise the window is closed.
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
    SetBaudrateText(baudratePanelText(comSetupServices().Baudrate(), comSetupServices().Port()));
}

// Every writer of the chosen rate or port shows it here: an open
// communication setup reselects its lists with the panel, which takes nothing.
void MainFrm::SetBaudrateText(const QString& text)
{
    panel("Baudrate")->setText(text);
    if (SubsystemForm* window = form(FormId::ComFrm); window && window->Active())
        window->Refresh_Form();
}

void MainFrm::SetNodeStateText(const QString& text, bool enabled)
{
    StatusPanel* opMode = panel("OPMODE");
    opMode->setText(text);
    // Qt passes no mouse clicks to a disabled widget, so this also decides whether a click on the
    // panel opens the operation mode window.
    opMode->setEnabled(enabled);
}

void MainFrm::RefreshMonitor()
{
    displayRefresh().RefreshMonitor(*this);
}

void MainFrm::SetDataStatusPicture(const QString& image)
{
    panel("DataStatus")->setPicture(image);
}

void MainFrm::SetToolButtonEnabled(const QString& key, bool enabled)
{
    toolButton(key)->setEnabled(enabled);
    // "Axis" and "Tuning" are widgets wrapped in an action, so the button is set along with its
    // action. For the other keys there is no drop-down and the action is enough.
    if (QToolButton* dropDown = dropDownButton(key))
        dropDown->setEnabled(enabled);
}

void MainFrm::SetMenuEntryEnabled(const QString& name, bool enabled)
{
    // The name must be one that createMenus has filed; the lookup gives null for others.
    menuEntry(name)->setEnabled(enabled);
}

void MainFrm::SetPanelText(const QString& key, const QString& text)
{
    panel(key)->setText(text);
}

// Creates the window for an axis at the first call and returns the same one later. An axis outside
// the array makes at() throw. These windows are not passed to installForm; they are found through
// tuningWindow().
TuningForm& MainFrm::ensureTuningWindow(int axis)
{
    auto& slot = tuningWindows_.at(static_cast<size_t>(axis));
    if (!slot) {
        slot = createForm(FormId::TuningFrm);
        slot->widget()->setObjectName(QStringLiteral("TuningFrm(%1)").arg(axis));
        addChildWindow(slot->widget());
    }
    return static_cast<TuningForm&>(*slot);
}

AxesForm& MainFrm::axesWindow()
{
    return static_cast<AxesForm&>(ensureForm(FormId::NerxAxesFrm));
}

void MainFrm::ShowNormalSize(FormId id)
{
    SubsystemForm& f = ensureForm(id);
    // Unloading hides both the inner widget and its frame, and Qt does not show an explicitly
    // hidden child together with its parent. The widget is therefore shown first and the frame
    // restored after it.
    f.widget()->show();
    if (QMdiSubWindow* sub = subWindowOf(f))
        sub->showNormal();
    else
        f.widget()->showNormal();
}

void MainFrm::focusWindow(FormId id)
{
    // Creates and shows nothing: a window that does not exist or is hidden is left alone.
    if (SubsystemForm* f = form(id); f && f->widget()->isVisible())
        focusForm(*f);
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
    // The marker is not a path and is shown as it stands; a real path is cut down to its file
    // name.
    const QString name = SavePath == QLatin1String("NoName") ? SavePath : FileNameOfPath(SavePath);
    setWindowTitle(shared().AppName + QStringLiteral("  -  ") + name);
}

void MainFrm::ShowRecentFiles()
{
    // An empty entry takes no row: the menu ends with the last workspace.
    for (int i = 0; i < RecentFiles::kCount; ++i) {
        QAction* entry = menuEntry(indexed("Files", i));
        entry->setText(FileNameOfPath(recentFiles.entry(i)));
        entry->setVisible(!recentFiles.entry(i).isEmpty());
    }
}

// Creates a window at its first use, places it by kind and registers it; later calls return the
// same object with whatever state it holds. The window is not shown here, so callers may set it up
// first.
SubsystemForm& MainFrm::ensureForm(FormId id)
{
    auto& slot = forms_[static_cast<size_t>(id)];
    if (!slot) {
        slot = createForm(id);
        QWidget* window = slot->widget();
        if (isChildForm(id)) {
            addChildWindow(window);
        } else if (!isModalForm(id)) {
            // Makes the window a tool window that belongs to the frame. As a direct child it also
            // turns up in the search closeChildWindows makes. Modal forms get no parent here.
            window->setParent(this, Qt::Window | Qt::Tool);
        }
        installForm(id, slot.get());
    }
    return *slot;
}

void MainFrm::addChildWindow(QWidget* window)
{
    auto* sub = new ChildFrame;
    sub->setWidget(window);
    mdi_->addSubWindow(sub);
    // Closing must only hide the frame: the form stays in its slot, and its widget is shown again
    // in the same frame later.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    // Lets eventFilter see when the window hides itself, so that its frame goes along with it.
    window->installEventFilter(this);
    // Wide enough for its title beside the icon and the three buttons.
    const int button = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
    const QFontMetrics titleFont(QApplication::font("QMdiSubWindowTitleBar"));
    // A title 120 pixels wide and a title bar 30 high give 120 + 5 * 30 = 270 pixels.
    sub->setMinimumWidth(titleFont.horizontalAdvance(window->windowTitle()) + 5 * button);
}

QMdiSubWindow* MainFrm::subWindowOf(const SubsystemForm& f) const
{
    // Null for a window that has no MDI frame. Callers use this to choose between handling the
    // frame and handling the window itself.
    return qobject_cast<QMdiSubWindow*>(const_cast<SubsystemForm&>(f).widget()->parentWidget());
}

void MainFrm::focusForm(SubsystemForm& f)
{
    QWidget* window = f.widget();
    // A disabled window is neither activated nor given the focus.
    if (!window->isEnabled())
        return;
    if (QMdiSubWindow* sub = subWindowOf(f))
        mdi_->setActiveSubWindow(sub);
    else
        window->activateWindow();
    // A field of the window that has the focus keeps it: taking it to the
    // window would leave that field and run its leave rule (the node box's
    // connects).
    if (!window->isAncestorOf(QApplication::focusWidget()))
        window->setFocus();
}

void MainFrm::onSubWindowActivated(QMdiSubWindow* window)
{
    // Keeps HasFocus up to date for ToggleForm. When no subwindow is active Qt passes null, which
    // clears the flag of every form in an MDI frame; forms without such a frame keep theirs.
    for (auto& f : forms_)
        if (f && subWindowOf(*f))
            f->HasFocus = window && subWindowOf(*f) == window;
}

void MainFrm::ToggleForm(FormId id)
{
    SubsystemForm& f = ensureForm(id);
    QMdiSubWindow* sub = subWindowOf(f);
    QWidget* frame = sub ? static_cast<QWidget*>(sub) : f.widget();
    // Read before show(), because the calls below change it. A hidden, minimised or maximised
    // window does not count as normal.
    const bool normal = frame->isVisible() && !frame->isMinimized() && !frame->isMaximized();
    const ToggleResult result = toggleWindow(normal, f.HasFocus);
    f.widget()->show();
    if (result.minimise) {
        frame->showMinimized();
    } else {
        frame->showNormal();
        focusForm(f);
    }
    // Set last: showing and focusing can run onSubWindowActivated, which writes the same flag, and
    // the result of the toggle has to win.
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
    // Only a form whose widget is a QDialog is run; for another kind nothing is shown.
    if (auto* dialog = qobject_cast<QDialog*>(f.widget()))
        ui().execDialog(*dialog);
}

void MainFrm::OpenAxisFromMenu(int n)
{
    const auto axis = menuAxisTarget(n, model().WorkspaceModul.AxesNum);
    // No target means no window: the choice is checked against the number of axes in the
    // workspace's module before anything is created or changed.
    if (!axis)
        return;
    // Its loading already shows the caller's axis.
    auto& window = static_cast<AxesForm&>(ensureForm(FormId::NerxAxesFrm));
    window.SelectedAxis = *axis;
    window.HasFocus = true;
    window.widget()->show();
    // show() does nothing for a window that is already visible, so this call is what brings the
    // newly selected axis into it.
    window.Refresh_Form();
    focusForm(window);
}

void MainFrm::OpenAxisFromToolbar(int axis)
{
    const auto target = toolbarAxisTarget(axis, model().WorkspaceModul.AxesNum);
    if (!target)
        return;
    auto& window = static_cast<AxesForm&>(ensureForm(FormId::NerxAxesFrm));
    window.SelectedAxis = *target;
    window.HasFocus = true;
    window.widget()->show();
    // The difference from the menu's way in: the toolbar also goes back to the first page, while
    // the menu leaves the page alone.
    window.ShowFirstPage();
    window.Refresh_Form();
    focusForm(window);
}

void MainFrm::onAxisMenu(const QString& key)
{
    QToolButton* button = dropDownButton("Axis");
    const auto axis = axisOfMenuKey(key);
    // Both the chosen entry and the present caption must yield an axis, otherwise caption and
    // windows stay as they are.
    if (!axis || !axisOfCaption(button->text(), QStringLiteral("Axis ")))
        return;
    // The caption changes before OpenAxisFromToolbar checks whether the module has this axis, so
    // the button keeps the choice even when no window opens.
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

// The axis counts from 0 and indexes both the tuning windows and WorkspaceAxes. The fields are
// filled before ApplySettings and show(), and they are filled afresh at each call, so a window
// that is already open takes over a changed description or timeout.
void MainFrm::OpenTuning(int axis)
{
    TuningForm& window = ensureTuningWindow(axis);
    window.AxisTitle = tuningWindowTitle(axis, model().WorkspaceAxes[static_cast<size_t>(axis)].Desc);
    window.Commtmout = shared().Settings.SDOVTimeOut;
    window.Axis = axis;
    // The program sends on the module's receive PDOs and reads its transmit PDOs.
    window.TxPDO = ObjRxPdo1 + axis;
    // The axis is the offset within both groups: for axis 2 the window sends on ObjRxPdo1 + 2 and
    // reads ObjTxPdo1 + 2.
    window.RxPDO = ObjTxPdo1 + axis;
    window.ApplySettings();
    window.widget()->show();
    window.widget()->raise();
    focusForm(window);
}

void MainFrm::ShowComSetup()
{
    // While the setup window is disabled it is not raised either, so a click on the panel or the
    // menu entry has no visible effect.
    if (ensureForm(FormId::ComFrm).widget()->isEnabled())
        ShowForm(FormId::ComFrm);
}

void MainFrm::SearchDevice(bool silent)
{
    // The search belongs to the communication window, which is created here if need be but not
    // shown.
    static_cast<ComForm&>(ensureForm(FormId::VOKComFrm)).SearchDevice(silent);
}

void MainFrm::Receive()
{
    // The search comes first and silently; the workspace is then actualized only if the option
    // flag asks for it.
    SearchDevice(true);
    if (shared().Settings.OptionMasks.OptionFlags & OptionAutoActualize)
        deviceCommands().ActualizeWorkspace();
}

void MainFrm::onPanelClicked(const QString& key)
{
    // Three panels react to a click; a click on one of the others does nothing.
    if (key == QLatin1String("Baudrate"))
        ShowComSetup();
    else if (key == QLatin1String("OPMODE"))
        ShowForm(FormId::OPModeFrm);
    else if (key == QLatin1String("Errors"))
        ShowForm(FormId::ErrorFrm);
}

void MainFrm::ShowHelp()
{
    if (!ui().openFile(theHelpFile))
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
    // Runs however the dialog was closed, because the option flags it may have changed decide
    // about the transfer command and the communication setup.
    EnableOnlineCommands();
}

void MainFrm::ShowAboutFrm()
{
    AboutFrm dialog(this);
    ui().execDialog(dialog);
}

} // namespace korvane::shell
