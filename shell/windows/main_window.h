#pragma once
// MainFrm: the program's frame window. It owns the menus, the tool bar, the
// status bar, the display timer and the MDI area in which the parameter
// windows live, and opens every other window of the program.

#include "shell/core/neighbour_services.h"
#include "shell/forms/monitor_display.h"
#include "shell/forms/subsystem_forms.h"
#include "shell/ui/window_services.h"
#include "shell/windows/recent_files.h"

#include <QMainWindow>
#include <QMap>
#include <QTimer>

#include <array>
#include <memory>

class QMdiArea;
class QMdiSubWindow;
class QToolBar;
class QToolButton;

namespace korvane::shell {

class StatusPanel;

// Menu entries by the names the program finds them by (menuEntry).
inline const QString MenuFileNew = QStringLiteral("FileNew");
inline const QString MenuFileLoad = QStringLiteral("FileLoad");
inline const QString MenuFileSave = QStringLiteral("FileSave");
inline const QString MenuPrint = QStringLiteral("Print");
inline const QString MenuCommunication = QStringLiteral("ViewDialogs(0)");
inline const QString MenuModuleMenu = QStringLiteral("ViewDialogs(1)");
inline const QString MenuModule = QStringLiteral("NerxModuleMnu(0)");
inline const QString MenuAxesMenu = QStringLiteral("ViewDialogs(2)");
inline const QString MenuRecorder = QStringLiteral("MsgRecMnu(0)");
inline const QString MenuUserValues = QStringLiteral("ViewDialogs(4)");
inline const QString MenuTuningMenu = QStringLiteral("ViewDialogs(5)");
inline const QString MenuSend = QStringLiteral("Update(0)");
inline const QString MenuActualize = QStringLiteral("Update(1)");
inline const QString MenuReceive = QStringLiteral("Update(2)");
inline const QString MenuTransfer = QStringLiteral("ExtraTransfer");
inline const QString MenuHelp = QStringLiteral("InfoHelp");

class MainFrm : public QMainWindow,
                public DisplayTimer,
                public WindowServices,
                public MonitorDisplay,
                public DrivingWindowServices {
    Q_OBJECT
public:
    // The one main window, created on first use; it lives until the program
    // ends (hidden once it has unloaded).
    static MainFrm& instance();
    // nullptr before the first use.
    static MainFrm* existing();
    // Tests: deletes the window so that the next use starts afresh.
    static void destroyInstance();

    // The help file opened by "?" > "Help" (set by the start procedure).
    static void setHelpFile(const QString& path);
    static QString helpFile();

    ~MainFrm() override;

    // Full path of the current workspace file, "NoName" for a new one.
    QString SavePath;
    RecentFiles recentFiles;

    // Controls by the names the rest of the program uses.
    QAction* menuEntry(const QString& name) const;
    QAction* toolButton(const QString& key) const;
    QToolButton* dropDownButton(const QString& key) const;
    StatusPanel* panel(const QString& key) const;
    QTimer& MainTimer() { return mainTimer_; }
    QMdiArea* mdiArea() const override { return mdi_; }
    QString savePath() const override { return SavePath; }

    // Windows of the other subsystems: the existing one or nullptr.
    SubsystemForm* form(FormId id) const override;
    TuningForm* tuningWindow(int slot) const;

    // Loading (bars, panels, settings, timer) and unloading (settings, exit).
    void Form_Load();

    // Tool bar, status bar and command enabling.
    void ShowToolbarButtons();
    void ShowStatusbarPanels();
    void EnableOnlineCommands() override;
    void SetStatusText(const QString& text) override;
    // The display timer's tick: the display refresh the monitoring installed.
    void RefreshMonitor();
    void ShowBaudrate() override;
    void SetBaudrateText(const QString& text) override;
    void SetNodeStateText(const QString& text, bool enabled) override;

    // The display timer, stopped and started by long operations.
    void stop() override;
    void start() override;

    // Workspace commands. New and Load first close the windows that drive
    // the device, as the program's end does; a refusal there ends the command.
    void NewWorkspace();
    void LoadWorkspace(const QString& path);
    // 0 when saved, 1 when cancelled or failed.
    int SaveWorkspace();
    void UpdateCaption();
    void ShowRecentFiles();

    // The rules by which the commands open windows.
    void ToggleForm(FormId id);
    void ShowForm(FormId id, bool giveFocus = true) override;
    SubsystemForm& ensureForm(FormId id) override;
    void OpenAxisFromMenu(int n);
    void OpenAxisFromToolbar(int axis);
    void OpenTuning(int axis);
    void ShowHelp();
    // VOKComFrm.SearchDevice.
    void SearchDevice(bool silent) override;

    // What the display refresh paints and reaches.
    void SetDataStatusPicture(const QString& image) override;
    void SetToolButtonEnabled(const QString& key, bool enabled) override;
    void SetMenuEntryEnabled(const QString& name, bool enabled) override;
    void SetPanelText(const QString& key, const QString& text) override;
    TuningForm& ensureTuningWindow(int axis) override;
    AxesForm& axesWindow() override;
    void ShowNormalSize(FormId id) override;
    void focusWindow(FormId id) override;

    // For the endings that ask nothing (the error dialog's exit, a
    // termination signal): every window that drives the device unloads
    // without its question, so each active axis is switched off and its
    // protection put back.
    void UnloadDrivingWindows();

    // The start-up window and the tuning windows as the commands that move
    // the connection reach them.
    bool SendProcessData() override;
    bool CloseDrivingWindows() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainFrm();
    void createMenus();
    void createToolbar();
    void createStatusbar();
    void connectCommands();
    QAction* addEntry(QMenu* menu, const QString& name, const QString& caption,
                      const QKeySequence& shortcut = {});
    void addToolButton(const QString& key, const QString& caption, const QString& image,
                       const QString& description, const QString& toolTip);
    QToolButton* addDropDownButton(const QString& key, const QString& caption, const QString& image,
                                   const QString& description, const QString& toolTip);
    QMdiSubWindow* subWindowOf(const SubsystemForm& form) const;
    void focusForm(SubsystemForm& form);
    // A window shown inside the main window's frame.
    void addChildWindow(QWidget* window);
    void onSubWindowActivated(QMdiSubWindow* window);
    void onPanelClicked(const QString& key);
    void onAxisMenu(const QString& key);
    void onTuningMenu(const QString& key);
    void Receive();
    void ShowComSetup();
    void ShowPrintFrm();
    void ShowFileHeaderFrm();
    void ShowOptionFrm();
    void ShowAboutFrm();
    void ShowModal(FormId id);
    void Form_Unload();
    // Which windows closeChildWindows takes: every open window of the
    // program, or only those that drive the device (the start-up window and
    // the tuning windows).
    enum class ChildWindows { All, DrivingDevice };
    // Closes the open windows of `which`, each through its closing question
    // unless `ask` is false; false when one of them refuses, and then none is
    // closed.
    bool closeChildWindows(ChildWindows which = ChildWindows::All, bool ask = true);
    // Whether New or Load may go on to close the driving windows: no axis
    // auto-phases and the save question did not end the command.
    bool mayReplaceWorkspace();

    QMdiArea* mdi_;
    QToolBar* toolbar_ = nullptr;
    QTimer mainTimer_;
    QMap<QString, QAction*> menuEntries_;
    QMap<QString, QAction*> toolButtons_;
    QMap<QString, QToolButton*> dropDowns_;
    QMap<QString, StatusPanel*> panels_;
    std::array<std::unique_ptr<SubsystemForm>, kFormIdCount> forms_;
    std::array<std::unique_ptr<SubsystemForm>, 4> tuningWindows_;
    bool unloaded_ = false;
};

} // namespace korvane::shell
