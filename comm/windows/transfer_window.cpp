/*
 * Shows the files of the chosen project and starts a download or a backup in a modal status
 * window. The paths live in the shared communication state, so the handlers store a new path there
 * and rebuild the display from it. ActualizeData rereads the project and refills the list with one
 * row for one entry; the handlers rely on that match and use a row number as an index into
 * project_.entries. Selection changes pass through ProjectFileList_Click, which recounts and
 * decides whether the selected files can be sent. After a transfer the list is read anew, which
 * clears the selection.
 */
#include "comm/windows/transfer_window.h"

#include "comm/comm_state.h"
#include "comm/transfer_file_viewer.h"
#include "comm/windows/transfer_status_window.h"
#include "shell/core/file_paths.h"
#include "shell/core/neighbour_services.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/client_area_placement.h"
#include "shell/ui/fixed_pitch_list.h"
#include "shell/ui/named_button.h"
#include "shell/ui/ui_service.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace korvane::comm {

namespace {

// Tests the flags as they stand at the moment of the call, so a changed option counts from the
// next click or refresh on. With flags 6, bit 2 gives true and bit 1 gives false.
bool optionSet(std::int32_t bit)
{
    return (commState().shared().Settings.OptionMasks.OptionFlags & bit) != 0;
}

} // namespace

TransferFrm::TransferFrm(QWidget* parent)
    : ChildWindow(parent)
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
    auto* selProject = shell::namedButton(this, QStringLiteral("SelProjectBtn"), QStringLiteral("&Select Project..."),
                                          QStringLiteral("Select Project to download"));
    auto* selBackup =
        shell::namedButton(this, QStringLiteral("SelBackupDir"), QStringLiteral("Select &Backup Directory"));
    backupBtn_ = shell::namedButton(this, QStringLiteral("BackupBtn"), QStringLiteral("&Nerx Backup..."),
                                    QStringLiteral("Makes a backup from Drive-Files"));
    allBtn_ = shell::namedButton(this, QStringLiteral("AllBtn"), QStringLiteral("Download &All"),
                                 QStringLiteral("Download all files"));
    selBtn_ = shell::namedButton(this, QStringLiteral("SelBtn"), QStringLiteral("&Download Selected"),
                                 QStringLiteral("Download the selected files"));
    list_ = shell::fixedPitchList(this, QStringLiteral("ProjectFileList"),
                                  QStringLiteral("Files in the choosed project"));
    list_->setSelectionMode(QAbstractItemView::MultiSelection);
    // Key presses on the list reach eventFilter first, which turns one of them into the view
    // command.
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
    ActualizeData();
}

// Reads the project, then refills the list in the same order, so row i shows entries[i]. With no
// project files both download buttons go off and the selection is not evaluated; otherwise
// ProjectFileList_Click settles the selected count and its button.
void TransferFrm::ActualizeData()
{
    const TransferPaths& paths = commState().TransferFrm;
    projectPath_->setText(paths.ProjectPath);
    showBackupFolder();
    project_.ActualizeData(paths.ProjectPath);
    // project_ already holds the new entries while the list still has the old rows, so clear()
    // must not trigger ProjectFileList_Click here.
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
    ProjectFileList_Click();
}

// Drops unusable rows from the selection, counts the rest and sets the button for selected files.
// With three rows chosen and one of them unusable, the label shows 2. The button also needs its
// option bit, so a count above 0 does not enable it alone.
void TransferFrm::ProjectFileList_Click()
{
    // Without this, setSelected(false) would emit itemSelectionChanged and enter this slot again.
    const QSignalBlocker quiet(list_);
    int selected = 0;
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        if (!project_.entries[static_cast<std::size_t>(i)].usable)
            item->setSelected(false);   // missing files cannot be chosen
        selected += item->isSelected() ? 1 : 0;
    }
    selectedLbl_->setText(QString::number(selected));
    selBtn_->setEnabled(selected > 0 && optionSet(shell::OptionSpecialTransfer));
}

// Works on the current row, for a double click as well as for the key in eventFilter; row -1 means
// that there is no current row.
void TransferFrm::ProjectFileList_DblClick()
{
    const int row = list_->currentRow();
    if (row < 0 || !optionSet(shell::OptionTransferFileEdit))
        return;
    const ProjectFileEntry& e = project_.entries[static_cast<std::size_t>(row)];
    if (!IsPlainFileName(e.name))
        return;
    // ProjectDir and the name are joined without a separator, so ProjectDir has to end in one. The
    // reread that follows may replace the entries, so e must not be used after it.
    ViewTransferFile(commState().shared().Settings.ViewerPath, project_.ProjectDir + e.name);
    ActualizeData();
}

// A cancelled dialog leaves the path as it was, but the project is reread even then.
void TransferFrm::SelProjectBtn_Click()
{
    TransferPaths& paths = commState().TransferFrm;
    shell::FileDialogRequest request;
    request.title = QStringLiteral("Select Project to View");
    request.filter = QStringLiteral("Project file (*.prj)|*.prj|Text file (*.txt)|*.txt|All files (*.*)|*.*");
    request.fileName = paths.ProjectPath;
    request.initialDir = shell::DirectoryOfPath(paths.ProjectPath, true);
    request.fileMustExist = true;
    request.pathMustExist = true;
    if (const auto chosen = shell::ui().fileDialog(request))
        paths.ProjectPath = *chosen;
    ActualizeData();
    allBtn_->setFocus();
}

void TransferFrm::SelBackupDir_Click()
{
    TransferPaths& paths = commState().TransferFrm;
    shell::FileDialogRequest request;
    request.title = QStringLiteral("Open Directory for Backup");
    // A file dialog serves to pick a folder: this name is a filler that absolutePath() cuts off
    // again, so "/data/bak/x" is stored as "/data/bak".
    request.fileName = QStringLiteral("Do not write something here");
    request.initialDir = paths.BackupPath;
    request.pathMustExist = true;
    const auto chosen = shell::ui().fileDialog(request);
    if (!chosen)
        return;
    paths.BackupPath = QFileInfo(*chosen).absolutePath();
    showBackupFolder();
    backupBtn_->setFocus();
}

// Changes the shown text, not the stored path. "/data/bak" appears as "/data/bak/", while a folder
// that already ends in a slash gets no second one.
void TransferFrm::showBackupFolder()
{
    QString folder = BackupFolder(commState().TransferFrm.BackupPath);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    backupPath_->setText(folder);
}

void TransferFrm::runTransfer(TransferStatusFrm& window)
{
    shell::ui().execDialog(window);
    ActualizeData();
}

// Form_Activate has to come before the modal loop: when it returns false the window has already
// closed and must not be run.
void TransferFrm::BackupBtn_Click()
{
    TransferStatusFrm window(false, BackupFolder(commState().TransferFrm.BackupPath), {}, this);
    if (window.Form_Activate())
        runTransfer(window);
}

// Copies the usable selected rows, in list order, into the status window's file list, so the
// selection has to be final before this runs.
void TransferFrm::SelBtn_Click()
{
    if (commState().shared().DeviceProfile != 0)
        shell::monitorServices().CheckDeviceClock();
    std::vector<TransferEntry> files;
    for (int i = 0; i < list_->count(); ++i) {
        const ProjectFileEntry& e = project_.entries[static_cast<std::size_t>(i)];
        if (e.usable && list_->item(i)->isSelected())
            files.push_back({e.name, e.fileNumber, e.name});
    }
    TransferStatusFrm window(true, project_.ProjectDir, std::move(files), this);
    window.Form_Activate();
    runTransfer(window);
}

// Selects the usable rows and then takes the same way as a download of chosen files. It calls the
// slot directly, so it works even while selBtn_ is disabled for lack of its option.
void TransferFrm::AllBtn_Click()
{
    {
        // Holds back the signal of each changed row; one recount after the block is enough.
        const QSignalBlocker quiet(list_);
        for (int i = 0; i < list_->count(); ++i)
            list_->item(i)->setSelected(project_.entries[static_cast<std::size_t>(i)].usable);
    }
    ProjectFileList_Click();
    SelBtn_Click();
}

// The constructor has filled the window already; reading again shows what changed before it was
// loaded.
void TransferFrm::loading()
{
    shell::PlaceInClientArea(*this, 0, 3100);
    ActualizeData();
}

// Compares the typed text, so a capital F opens the file while a small f goes on to the list.
// Returning true keeps the list from also using the key for its search by first letter.
bool TransferFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched == list_
        && static_cast<QKeyEvent*>(event)->text() == QLatin1String("F")) {
        ProjectFileList_DblClick();
        return true;
    }
    return ChildWindow::eventFilter(watched, event);
}

} // namespace korvane::comm
