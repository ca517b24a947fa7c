/*
 * Shows a project download or backup file by file and drives it with one button. Form_Activate
 * must run before the first start, as it fills the list; StartStopBtn_Click then acts on the step
 * held in status_ and stays in the transfer call until the transfer ends, while callbacks from
 * transfer_ update the widgets. The shared TransferStop flag ties it together: while it is false,
 * closeEvent refuses to close, so code that wants to close sets it to true first.
 */
#include "comm/windows/transfer_status_window.h"

#include "comm/can_adapter.h"
#include "comm/comm_state.h"
#include "shell/core/nmt_commands.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/fixed_pitch_list.h"
#include "shell/ui/named_button.h"
#include "shell/ui/ui_service.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

namespace korvane::comm {

TransferStatusFrm::TransferStatusFrm(bool isDownload, const QString& folder, std::vector<TransferEntry> files,
                                     QWidget* parent)
    : QDialog(parent), download(isDownload), status_(isDownload), folder_(folder)
{
    setObjectName(QStringLiteral("TransferStatusFrm"));
    setWindowTitle(isDownload ? QStringLiteral("Project Download") : QStringLiteral("Project Backup"));
    setModal(true);
    transfer_.entries = std::move(files);

    sourceDest_ = new QLineEdit(folder, this);
    sourceDest_->setObjectName(QStringLiteral("SourceDestTxt"));
    sourceDest_->setToolTip(QStringLiteral("Source or Destination path"));
    sourceDest_->setReadOnly(true);
    list_ = shell::fixedPitchList(this, QStringLiteral("FileList"),
                                  QStringLiteral("List of files for download or backup"));
    shell::holdColumns(*list_, TransferEntryColumns());
    startStop_ = shell::namedButton(this, QStringLiteral("StartStopBtn"), TransferStatus::caption(status_.step()));
    abort_ = shell::namedButton(this, QStringLiteral("AbortBtn"), QStringLiteral("&Exit"));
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
    transfer_.entryChanged = [this](int i) { showEntry(i); };
    transfer_.currentFile = [this](const QString& name) { actualFile_->setText(name); };
    // The cast drops the fraction, so 99.9 shows as 99 and the bar is full only at a true 100.
    transfer_.progress = [this](double percent) { progress_->setValue(static_cast<int>(percent)); };
    transfer_.fileMissing = [](const QString& path) {
        shell::showMessage(QStringLiteral("File not found: ") + path, QStringLiteral("Project Download File"),
                           shell::MsgIcon::Information);
    };
    shell::ArrowKeyNavigator::install(this);
}

void TransferStatusFrm::showEntry(int i)
{
    // Row i of the list stands for entries[i]. For a number outside the list item() gives null,
    // which also keeps the index out of the vector.
    if (QListWidgetItem* item = list_->item(i)) {
        item->setText(transfer_.entries[static_cast<std::size_t>(i)].text);
        list_->setCurrentItem(item);
    }
}

// Prepares the window for a new run. False means that the device's file list could not be read and
// the window has closed itself.
bool TransferStatusFrm::Form_Activate()
{
    shell::SharedState& s = commState().shared();
    pause_.emplace(shell::PollPause::PollFlag::Untouched);
    // False while the window is being prepared, so that it can't be closed in the middle of
    // reading the list.
    s.TransferStop = false;
    status_.activate();
    showStep();
    actualFile_->clear();
    progress_->setValue(0);
    if (download) {
        doing_->setText(QStringLiteral("Download: PC -> VOK-Module"));
    } else {
        doing_->setText(QStringLiteral("Backup: VOK-Module -> PC"));
        // The whole window takes no input during the read, so no click can start a transfer on a
        // half-read list.
        setEnabled(false);
        const std::int32_t r = transfer_.ReadDeviceList();
        setEnabled(true);
        if (r != 0) {
            // Must come before close(), which closeEvent would otherwise ignore.
            s.TransferStop = true;
            shell::showMessage(QStringLiteral("Could not find a *.prj file in device.\rAre you sure the device is in "
                                              "Pre-Operational Mode?"),
                               QStringLiteral("Error"), shell::MsgIcon::Information);
            close();
            return false;
        }
    }
    list_->clear();
    // One row per entry in the same order; showEntry and the restart below rely on equal indexes.
    for (TransferEntry& e : transfer_.entries) {
        e.text = e.name;
        list_->addItem(e.name);
        // The file number is kept as item data, apart from the row text, which changes during a
        // transfer.
        list_->item(list_->count() - 1)->setData(Qt::UserRole, e.fileNumber);
    }
    // With no files there is nothing to start.
    startStop_->setEnabled(!transfer_.entries.empty());
    s.TransferStop = true;
    return true;
}

void TransferStatusFrm::StartStopBtn_Click()
{
    shell::SharedState& s = commState().shared();
    // The step is Stop only while the transfer call further down is still running, so this is a
    // click handled inside it. It sets the flag and returns; the outer call does the tidying up.
    if (status_.step() == TransferStatus::Step::Stop) {
        status_.stopped();
        showStep();
        abort_->setEnabled(true);
        s.TransferStop = true;
        return;
    }
    if (status_.step() == TransferStatus::Step::ResetNode) {
        actualFile_->setText(QStringLiteral("Please wait while reseting NODE!"));
        startStop_->setEnabled(false);
        abort_->setEnabled(false);
        s.TransferStop = true;
        // The node number is cut to its low byte to fit the field: 0x105 would become 0x05. The
        // reset is only queued here, and the window closes without waiting for it.
        commState().NmtQueue.NmtNode = static_cast<std::uint8_t>(adapter().CanNodeId & 0xFF);
        commState().NmtQueue.NmtCommand = shell::NmtResetNode;
        close();
        return;
    }
    // An earlier run may have changed the row texts; a new start shows the plain names again.
    for (int i = 0; i < list_->count(); ++i) {
        TransferEntry& e = transfer_.entries[static_cast<std::size_t>(i)];
        e.text = e.name;
        list_->item(i)->setText(e.name);
    }
    status_.started();
    showStep();
    abort_->setEnabled(false);
    // From here until the transfer has ended or is stopped, closeEvent turns down every attempt to
    // close.
    s.TransferStop = false;
    setCursor(Qt::WaitCursor);
    bool closeNow = false;
    if (download) {
        transfer_.DownloadFiles(folder_);
        // A good download moves the button on to the node reset and keeps the window open; a good
        // backup returns true and closes it below.
        closeNow = status_.finished(transfer_.DownloadOk);
    } else {
        transfer_.BackupFiles(folder_);
        closeNow = status_.finished(transfer_.BackupOk);
    }
    showStep();
    unsetCursor();
    actualFile_->clear();
    list_->setCurrentRow(-1);
    s.TransferStop = true;
    abort_->setEnabled(true);
    startStop_->setEnabled(true);
    // Last, after TransferStop is true again, or the close would be refused.
    if (closeNow)
        close();
}

void TransferStatusFrm::showStep()
{
    startStop_->setText(TransferStatus::caption(status_.step()));
}

void TransferStatusFrm::reject()
{
    // Escape arrives here. QDialog's own reject would hide the window without asking closeEvent,
    // even during a transfer.
    close();
}

void TransferStatusFrm::closeEvent(QCloseEvent* event)
{
    if (!commState().shared().TransferStop) {
        event->ignore();   // a transfer runs
        return;
    }
    pause_.reset();
    event->accept();
    // The result is Accepted however the transfer went, so it tells the caller nothing about
    // success.
    QDialog::done(QDialog::Accepted);
}

} // namespace korvane::comm
