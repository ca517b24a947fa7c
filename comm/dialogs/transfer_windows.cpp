/*
 * Lets the user download project files to the module or back up the module's files to a folder.
 * TransferFrm shows the project and hands the chosen files to a modal TransferStatusFrm, which
 * runs the transfer and follows it through callbacks. Form_Activate() must run before that dialog
 * is executed: it takes the PollPause and, for a backup, reads the device's file list. The shared
 * TransferStop flag is false while the list is read or a transfer runs, and closeEvent() refuses
 * to close until it is true again. The chosen paths live in the shell's shared state.
 */
#include "comm/dialogs/transfer_windows.h"

#include "comm/can_adapter.h"
#include "shell/core/nmt_commands.h"
#include "shell/ui/client_area_placement.h"
#include "shell/core/file_paths.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/poll_pause.h"
#include "shell/core/program_state.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/ui_service.h"
#include "shell/ui/named_button.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::comm {

namespace {

QPushButton* button(QWidget* parent, const char* name, const char* text, const char* tip = "")
{
    return shell::namedButton(parent, QString::fromLatin1(name), QString::fromLatin1(text), QString::fromLatin1(tip));
}

QListWidget* fixedPitchList(QWidget* parent, const char* name, const char* tip)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setToolTip(QString::fromLatin1(tip));
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return list;
}

bool optionSet(std::int32_t bit)
{
    return (shell::shared().Settings.OptionMasks.OptionFlags & bit) != 0;
}

} // namespace

// --- TransferStatusFrm ------------------------------------------------------

TransferStatusFrm::TransferStatusFrm(bool isDownload, const QString& folder, std::vector<TransferEntry> files,
                                     QWidget* parent)
    : QDialog(parent), download(isDownload), folder_(folder)
{
    setObjectName(QStringLiteral("TransferStatusFrm"));
    setWindowTitle(isDownload ? QStringLiteral("Project Download") : QStringLiteral("Project Backup"));
    setModal(true);
    // A backup passes an empty list here; its entries come from ReadDeviceList() in
    // Form_Activate().
    transfer_.entries = std::move(files);

    sourceDest_ = new QLineEdit(folder, this);
    sourceDest_->setObjectName(QStringLiteral("SourceDestTxt"));
    sourceDest_->setToolTip(QStringLiteral("Source or Destination path"));
    sourceDest_->setReadOnly(true);
    list_ = fixedPitchList(this, "FileList", "List of files for download or backup");
    startStop_ = button(this, "StartStopBtn", "&Start");
    abort_ = button(this, "AbortBtn", "&Exit");
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("TransferPBar"));
    progress_->setRange(0, 100);
    actualFile_ = new QLabel(this);
    actualFile_->setObjectName(QStringLiteral("ActualFileLbl"));
    doing_ = new QLabel(this);
    doing_->setObjectName(QStringLiteral("DoingLbl"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(doing_, 0, 0, 1, 2);
    layout->addWidget(sourceDest_, 1, 0, 1, 2);
    layout->addWidget(list_, 2, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("File at progress"), this), 3, 0);
    layout->addWidget(actualFile_, 3, 1);
    layout->addWidget(progress_, 4, 0);
    layout->addWidget(new QLabel(QStringLiteral("100 %"), this), 4, 1);
    layout->addWidget(startStop_, 5, 0);
    layout->addWidget(abort_, 5, 1);

    connect(startStop_, &QPushButton::clicked, this, &TransferStatusFrm::StartStopBtn_Click);
    connect(abort_, &QPushButton::clicked, this, &QWidget::close);
    // These callbacks fire while StartStopBtn_Click() is still inside the transfer call. They
    // capture this window, which holds transfer_, so they do not outlive it.
    transfer_.entryChanged = [this](int i) { showEntry(i); };
    transfer_.currentFile = [this](const QString& name) { actualFile_->setText(name); };
    // The cast cuts the fraction off: 42.9 shows as 42 on the bar's scale of 0 to 100.
    transfer_.progress = [this](double percent) { progress_->setValue(static_cast<int>(percent)); };
    transfer_.fileMissing = [](const QString& path) {
        shell::showMessage(QStringLiteral("File not found: ") + path, QStringLiteral("Project Download File"),
                           shell::MsgIcon::Information);
    };
    shell::ArrowKeyNavigator::install(this);
}

void TransferStatusFrm::showEntry(int i)
{
    // item() is null for a row that does not exist, so a change reported before the list is filled
    // is passed over. Row i stands for entry i throughout this window.
    if (QListWidgetItem* item = list_->item(i)) {
        item->setText(transfer_.entries[static_cast<std::size_t>(i)].text);
        list_->setCurrentItem(item);
    }
}

// Readies the window for a run. It returns false only when the device's file list could not be
// read; the window has then closed itself and must not be executed.
bool TransferStatusFrm::Form_Activate()
{
    shell::SharedState& s = shell::shared();
    // Held from here until closeEvent() accepts, so it also covers the time in which the user has
    // not yet pressed Start.
    pause_.emplace(shell::PollPause::PollFlag::Untouched);
    s.TransferStop = false;
    startStop_->setText(QStringLiteral("&Start"));
    actualFile_->clear();
    progress_->setValue(0);
    if (download) {
        doing_->setText(QStringLiteral("Download: PC -> VOK-Module"));
    } else {
        doing_->setText(QStringLiteral("Backup: VOK-Module -> PC"));
        setEnabled(false);
        const std::int32_t r = transfer_.ReadDeviceList();
        setEnabled(true);
        if (r != 0) {
            // Must come before close(), since closeEvent() ignores the event while the flag is
            // false and the pause would stay in place.
            s.TransferStop = true;
            shell::showMessage(QStringLiteral("Could not find a *.prj file in device.\rAre you sure the device is in "
                                              "Pre-Operational Mode?"),
                               QStringLiteral("Error"), shell::MsgIcon::Information);
            close();
            return false;
        }
    }
    list_->clear();
    for (TransferEntry& e : transfer_.entries) {
        // Drops any status text of the entry, so that list and entries start with the bare names.
        e.text = e.name;
        list_->addItem(e.name);
        list_->item(list_->count() - 1)->setData(Qt::UserRole, e.fileNumber);
    }
    // With no entries there is nothing to start, and only Exit remains usable.
    startStop_->setEnabled(!transfer_.entries.empty());
    s.TransferStop = true;
    return true;
}

// The button's caption is the state that picks the branch, so a changed caption must be changed in
// the comparisons too. "&Stop" is shown only while a transfer runs, so that branch is entered from
// within the outer call, which restores the buttons once the transfer returns.
void TransferStatusFrm::StartStopBtn_Click()
{
    shell::SharedState& s = shell::shared();
    const QString caption = startStop_->text();
    if (caption == QLatin1String("&Stop")) {
        startStop_->setText(QStringLiteral("&Start"));
        abort_->setEnabled(true);
        // Tells the running transfer to end; the outer call is still on the stack and finishes the
        // clean-up.
        s.TransferStop = true;
        return;
    }
    if (caption == QLatin1String("&Reset Node")) {
        actualFile_->setText(QStringLiteral("Please wait while reseting NODE!"));
        startStop_->setEnabled(false);
        abort_->setEnabled(false);
        s.TransferStop = true;
        // The reset is not sent from here: the node ID's low byte and the command are left in the
        // shared queue. Closing the window afterwards gives up the poll pause.
        s.NmtQueue.NmtNode = static_cast<std::uint8_t>(adapter().CanNodeId & 0xFF);
        s.NmtQueue.NmtCommand = shell::NmtResetNode;
        close();
        return;
    }
    // A second run would otherwise begin with the status texts of the previous one.
    for (int i = 0; i < list_->count(); ++i) {
        TransferEntry& e = transfer_.entries[static_cast<std::size_t>(i)];
        e.text = e.name;
        list_->item(i)->setText(e.name);
    }
    startStop_->setText(QStringLiteral("&Stop"));
    // Exit is locked during the run, which leaves Stop as the button that ends it early.
    abort_->setEnabled(false);
    // Has to be cleared before the transfer starts, because the last run, a Stop or
    // Form_Activate() left it true.
    s.TransferStop = false;
    setCursor(Qt::WaitCursor);
    bool closeNow = false;
    if (download) {
        transfer_.DownloadFiles(folder_);
        // A completed download offers the node reset as the next step; a failed or stopped one
        // returns to Start, so it can be tried again.
        startStop_->setText(transfer_.DownloadOk ? QStringLiteral("&Reset Node") : QStringLiteral("&Start"));
    } else {
        transfer_.BackupFiles(folder_);
        // Only noted here, as closeEvent() would ignore a close until TransferStop is set again
        // below.
        closeNow = transfer_.BackupOk;
        if (!closeNow)
            startStop_->setText(QStringLiteral("&Start"));
    }
    unsetCursor();
    actualFile_->clear();
    list_->setCurrentRow(-1);
    s.TransferStop = true;
    abort_->setEnabled(true);
    startStop_->setEnabled(true);
    if (closeNow)
        close();
}

// Escape reaches a QDialog as reject(), which by default hides it without a close event. Going
// through close() keeps the check for a running transfer and the release of the pause.
void TransferStatusFrm::reject()
{
    close();
}

void TransferStatusFrm::closeEvent(QCloseEvent* event)
{
    if (!shell::shared().TransferStop) {
        event->ignore();   // a transfer runs
        return;
    }
    pause_.reset();
    event->accept();
    // done() ends the dialog directly. The base closeEvent() would call reject(), which leads back
    // to close().
    QDialog::done(QDialog::Accepted);
}

// --- TransferFrm ------------------------------------------------------------

TransferFrm::TransferFrm(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TransferFrm"));
    setWindowTitle(QStringLiteral("Project Transfer"));
    projectPath_ = new QLineEdit(this);
    projectPath_->setObjectName(QStringLiteral("ProjectPathTxt"));
    projectPath_->setToolTip(QStringLiteral("Project file for download"));
    projectPath_->setReadOnly(true);
    backupPath_ = new QLineEdit(this);
    backupPath_->setObjectName(QStringLiteral("BackupPathTxt"));
    backupPath_->setToolTip(QStringLiteral("Directory for Backup"));
    backupPath_->setReadOnly(true);
    auto* selProject = button(this, "SelProjectBtn", "&Select Project...", "Select Project to download");
    auto* selBackup = button(this, "SelBackupDir", "Select &Backup Directory");
    backupBtn_ = button(this, "BackupBtn", "&Nerx Backup...", "Makes a backup from Drive-Files");
    allBtn_ = button(this, "AllBtn", "Download &All", "Download all files");
    selBtn_ = button(this, "SelBtn", "&Download Selected", "Download the selected files");
    list_ = fixedPitchList(this, "ProjectFileList", "Files in the choosed project");
    list_->setSelectionMode(QAbstractItemView::MultiSelection);
    // The filter sees the list's keys before the list does, which eventFilter() needs for Escape
    // and "F".
    list_->installEventFilter(this);
    fileNumLbl_ = new QLabel(QStringLiteral("0"), this);
    fileNumLbl_->setObjectName(QStringLiteral("ProjectFileNumLbl"));
    selectedLbl_ = new QLabel(QStringLiteral("0"), this);
    selectedLbl_->setObjectName(QStringLiteral("SelectedFilesLbl"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Download Project"), this), 0, 0);
    layout->addWidget(projectPath_, 1, 0, 1, 2);
    layout->addWidget(selProject, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Files in the Project"), this), 2, 0);
    layout->addWidget(fileNumLbl_, 2, 1);
    layout->addWidget(list_, 3, 0, 1, 3);
    layout->addWidget(new QLabel(QStringLiteral("Number of selected files"), this), 4, 0);
    layout->addWidget(selectedLbl_, 4, 1);
    layout->addWidget(allBtn_, 5, 0);
    layout->addWidget(selBtn_, 5, 1);
    layout->addWidget(new QLabel(QStringLiteral("Backup Directory"), this), 6, 0);
    layout->addWidget(backupPath_, 7, 0, 1, 2);
    layout->addWidget(selBackup, 7, 2);
    layout->addWidget(backupBtn_, 8, 0);

    connect(selProject, &QPushButton::clicked, this, &TransferFrm::SelProjectBtn_Click);
    connect(selBackup, &QPushButton::clicked, this, &TransferFrm::SelBackupDir_Click);
    connect(backupBtn_, &QPushButton::clicked, this, &TransferFrm::BackupBtn_Click);
    connect(allBtn_, &QPushButton::clicked, this, &TransferFrm::AllBtn_Click);
    connect(selBtn_, &QPushButton::clicked, this, &TransferFrm::SelBtn_Click);
    connect(list_, &QListWidget::itemSelectionChanged, this, &TransferFrm::ProjectFileList_Click);
    connect(list_, &QListWidget::itemDoubleClicked, this, &TransferFrm::ProjectFileList_DblClick);
    shell::ArrowKeyNavigator::install(this);
    // Comes last because it writes to the widgets created above.
    ActualizeData();
}

void TransferFrm::ActualizeData()
{
    const shell::TransferPaths& paths = shell::shared().TransferFrm;
    projectPath_->setText(paths.ProjectPath);
    // The slash is added for display only; the stored path stays without it, so "/data/bak" shows
    // as "/data/bak/".
    backupPath_->setText(paths.BackupPath + QLatin1Char('/'));
    project_.ActualizeData(paths.ProjectPath);
    // The entries are already new while the rows are still old, so a selection signal now would
    // make ProjectFileList_Click() pair the wrong ones.
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (const ProjectFileEntry& e : project_.entries)
        list_->addItem(e.text);
    fileNumLbl_->setText(QString::number(project_.ProjectFileNum()));
    selectedLbl_->setText(QStringLiteral("0"));
    if (project_.ProjectFileNum() == 0) {
        allBtn_->setEnabled(false);
        selBtn_->setEnabled(false);
        return;
    }
    allBtn_->setEnabled(true);
    // Nothing is selected in the fresh list, so this sets the count to 0 and disables the download
    // of selected files.
    ProjectFileList_Click();
}

void TransferFrm::ProjectFileList_Click()
{
    // Deselecting a row below would emit itemSelectionChanged and call this method again from
    // inside its own loop.
    const QSignalBlocker quiet(list_);
    int selected = 0;
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        if (!project_.entries[static_cast<std::size_t>(i)].usable)
            item->setSelected(false);   // missing files cannot be chosen
        // Counted after the deselection: three rows marked, one of them unusable, give 2.
        selected += item->isSelected() ? 1 : 0;
    }
    selectedLbl_->setText(QString::number(selected));
    // The option limits this button only; AllBtn_Click() calls SelBtn_Click() directly and works
    // without it.
    selBtn_->setEnabled(selected > 0 && optionSet(shell::OptionSpecialTransfer));
}

void TransferFrm::ProjectFileList_DblClick()
{
    const int row = list_->currentRow();
    if (row < 0 || !optionSet(shell::OptionTransferFileEdit))
        return;
    const ProjectFileEntry& e = project_.entries[static_cast<std::size_t>(row)];
    // The viewer's path is ProjectDir with this name appended, so a name that fails the check
    // opens nothing.
    if (!IsPlainFileName(e.name))
        return;
    shell::ui().startProcess({shell::shared().Settings.ViewerPath, {project_.ProjectDir + e.name}, false});
    ActualizeData();
}

void TransferFrm::SelProjectBtn_Click()
{
    shell::TransferPaths& paths = shell::shared().TransferFrm;
    shell::FileDialogRequest request;
    request.title = QStringLiteral("Select Project to View");
    request.filter = QStringLiteral("Project file (*.prj)|*.prj|Text file (*.txt)|*.txt|All files (*.*)|*.*");
    request.fileName = paths.ProjectPath;
    request.initialDir = shell::DirectoryOfPath(paths.ProjectPath, true);
    request.fileMustExist = true;
    request.pathMustExist = true;
    // A cancelled dialog keeps the old path, and the list is read again either way.
    if (const auto chosen = shell::ui().fileDialog(request))
        paths.ProjectPath = *chosen;
    ActualizeData();
    allBtn_->setFocus();
}

void TransferFrm::SelBackupDir_Click()
{
    shell::TransferPaths& paths = shell::shared().TransferFrm;
    shell::FileDialogRequest request;
    request.title = QStringLiteral("Open Directory for Backup");
    // A file dialog serves to pick a folder, so it needs some file name to be accepted. That file
    // need not exist, as only pathMustExist is set.
    request.fileName = QStringLiteral("Do not write something here");
    request.initialDir = paths.BackupPath;
    request.pathMustExist = true;
    const auto chosen = shell::ui().fileDialog(request);
    if (!chosen)
        return;
    // Drops the last part of the path: "/data/bak/Do not write something here" gives "/data/bak".
    paths.BackupPath = QFileInfo(*chosen).absolutePath();
    backupPath_->setText(paths.BackupPath + QLatin1Char('/'));
    backupBtn_->setFocus();
}

void TransferFrm::runTransfer(TransferStatusFrm& window)
{
    shell::ui().execDialog(window);
    // A backup may have written into the shown project's folder, so the list is built anew after
    // the dialog.
    ActualizeData();
}

void TransferFrm::BackupBtn_Click()
{
    TransferStatusFrm window(false, shell::shared().TransferFrm.BackupPath, {}, this);
    // On false the window has already reported the failure and released its pause.
    if (window.Form_Activate())
        runTransfer(window);
}

void TransferFrm::SelBtn_Click()
{
    // Done before the status window is activated, and so before its poll pause begins; a device
    // profile of 0 skips it.
    if (shell::shared().DeviceProfile != 0)
        shell::monitorServices().CheckDeviceClock();
    std::vector<TransferEntry> files;
    for (int i = 0; i < list_->count(); ++i) {
        const ProjectFileEntry& e = project_.entries[static_cast<std::size_t>(i)];
        if (e.usable && list_->item(i)->isSelected())
            files.push_back({e.name, e.fileNumber, e.name});
    }
    TransferStatusFrm window(true, project_.ProjectDir, std::move(files), this);
    // The result can be ignored, because a download has no path that returns false.
    window.Form_Activate();
    runTransfer(window);
}

void TransferFrm::AllBtn_Click()
{
    {
        // Holds the signal back so that the count is made once below, not after each row.
        const QSignalBlocker quiet(list_);
        for (int i = 0; i < list_->count(); ++i)
            list_->item(i)->setSelected(project_.entries[static_cast<std::size_t>(i)].usable);
    }
    // Brings the count and the button up to date before SelBtn_Click() collects the selected rows.
    ProjectFileList_Click();
    SelBtn_Click();
}

void TransferFrm::showEvent(QShowEvent* event)
{
    // A show event can come again while the window is open, for instance after minimizing. Only
    // the first one after a close places the window and reloads the list.
    if (!active_) {
        shell::PlaceInClientArea(*this, 0, 3100);
        ActualizeData();
    }
    active_ = true;
    QWidget::showEvent(event);
}

void TransferFrm::closeEvent(QCloseEvent* event)
{
    active_ = false;
    HasFocus = false;
    QWidget::closeEvent(event);
}

void TransferFrm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TransferFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        // text() is "F" for the capital letter only, so a plain f still reaches the list.
        // Returning true keeps the list from also using the key for its search by first letter.
        if (watched == list_ && key->text() == QLatin1String("F")) {
            ProjectFileList_DblClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace korvane::comm
