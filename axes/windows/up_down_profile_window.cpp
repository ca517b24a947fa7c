/*
 * Runs a ProfileTransfer from inside the start button's handler. While run() works it keeps the
 * window served, so the stop button and the close box are handled in calls nested within start().
 * These handlers talk to start() through running_ and closeAsked_, and to the transfer through
 * shared_.TransferStop. The display timer is off while the window is built and when a transfer
 * starts; listing the profiles, going idle and closing switch it on again.
 */
#include "axes/windows/up_down_profile_window.h"

#include "shell/core/neighbour_services.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/fixed_pitch_list.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::axes {

namespace {

// Does nothing when displayTimer() returns null, as does its counterpart below.
void stopDisplayTimer()
{
    if (shell::DisplayTimer* timer = shell::displayTimer())
        timer->stop();
}

void startDisplayTimer()
{
    if (shell::DisplayTimer* timer = shell::displayTimer())
        timer->start();
}

} // namespace

UpDownProfileFrm::UpDownProfileFrm(bool download, shell::ModelData& model, shell::SharedState& shared,
                                   QWidget* parent)
    : QDialog(parent), shared_(shared), transfer_(download, model, shared)
{
    setObjectName(QStringLiteral("UpDownProfileFrm"));
    setWindowTitle(QStringLiteral("Up- Download profiles"));
    // Stays off until Form_Activate, which runs when the window is shown, has listed the profiles.
    stopDisplayTimer();

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("FileList"));
    list_->setFont(QFont(QStringLiteral("Courier New")));
    shell::giveRowsFullHeight(list_);
    list_->setToolTip(QStringLiteral("Select File to up- or download"));
    list_->setSelectionMode(QAbstractItemView::MultiSelection);
    startStop_ = new QPushButton(QStringLiteral("&Start Transfer"), this);
    startStop_->setObjectName(QStringLiteral("StartStopBtn"));
    startStop_->setToolTip(QStringLiteral("Start or stop transfer"));
    exit_ = new QPushButton(QStringLiteral("&Exit"), this);
    exit_->setObjectName(QStringLiteral("AbortBtn"));
    exit_->setToolTip(QStringLiteral("Exit and close window without transfer"));
    currentFile_ = new QLabel(this);
    currentFile_->setObjectName(QStringLiteral("ActualFileLbl"));
    currentFile_->setFrameShape(QFrame::Panel);
    currentFile_->setFrameShadow(QFrame::Sunken);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("TransferPBar"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select profiles you want to up- or download")));
    layout->addWidget(list_, 1);
    auto* file = new QHBoxLayout;
    file->addWidget(new QLabel(QStringLiteral("File at progress")));
    file->addWidget(currentFile_, 1);
    layout->addLayout(file);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("0 %")));
    bar->addWidget(progress_, 1);
    bar->addWidget(new QLabel(QStringLiteral("100 %")));
    layout->addLayout(bar);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(startStop_);
    buttons->addStretch(1);
    buttons->addWidget(exit_);
    layout->addLayout(buttons);

    // The index k names both a line and its list row, so the two must keep the same order and
    // count.
    transfer_.lineChanged = [this](int k) {
        list_->item(k)->setText(transfer_.lines[static_cast<std::size_t>(k)].text());
    };
    transfer_.currentFile = [this](const QString& text) { currentFile_->setText(text); };
    // The cast cuts the fraction: 99.9 shows as 99, and only 100 fills the bar.
    transfer_.progress = [this](double percent) { progress_->setValue(static_cast<int>(percent)); };

    connect(list_, &QListWidget::itemSelectionChanged, this, &UpDownProfileFrm::FileList_Click);
    connect(startStop_, &QPushButton::clicked, this, &UpDownProfileFrm::StartStopBtn_Click);
    connect(exit_, &QPushButton::clicked, this, &QDialog::close);
    shell::ArrowKeyNavigator::install(this);
}

void UpDownProfileFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Form_Activate();
}

void UpDownProfileFrm::Form_Activate()
{
    // Closing the window leaves the flag set, so it is cleared before a new showing.
    shared_.TransferStop = false;
    startStop_->setText(QStringLiteral("&Start Transfer"));
    transfer_.list();
    {
        // Filling and selecting would emit itemSelectionChanged along the way. The signals stay
        // blocked to the end of this scope, and FileList_Click is then called once for the final
        // state.
        const QSignalBlocker quiet(list_);
        list_->clear();
        for (const ProfileLine& line : transfer_.lines)
            list_->addItem(line.text());
        list_->selectAll();
    }
    FileList_Click();
    startDisplayTimer();
}

void UpDownProfileFrm::FileList_Click()
{
    startStop_->setEnabled(!list_->selectedItems().isEmpty());
}

void UpDownProfileFrm::StartStopBtn_Click()
{
    if (running_)
        stop();
    else
        start();
}

void UpDownProfileFrm::start()
{
    stopDisplayTimer();
    for (int k = 0; k < list_->count(); ++k)
        transfer_.lines[static_cast<std::size_t>(k)].selected = list_->item(k)->isSelected();
    setCursor(Qt::WaitCursor);
    startStop_->setCursor(Qt::ArrowCursor);
    startStop_->setText(QStringLiteral("&Stop Transfer"));
    exit_->setEnabled(false);
    // Has to be set before run(), because clicks and close requests handled during the run check
    // it.
    running_ = true;
    // Clears TransferStop, unmarks the lines and keeps the window served while each file moves.
    const bool ok = transfer_.run();
    // stop() clears running_ during the run, so false here means a stop was asked for. It must be
    // read before showIdle(), which clears it in any case.
    const bool stopped = !running_;
    showIdle();
    // A pending close comes first. Otherwise only a complete, unstopped run closes the window;
    // after a failure or a stop it stays open with the marked lines.
    if (closeAsked_)
        close();
    else if (ok && !stopped)
        accept();
}

// Only requests the end: start() carries on when run() returns.
void UpDownProfileFrm::stop()
{
    shared_.TransferStop = true;
    showIdle();
}

// Runs twice after a stop, first from stop() and then from start(); the second call sets the same
// state again.
void UpDownProfileFrm::showIdle()
{
    currentFile_->clear();
    exit_->setEnabled(true);
    running_ = false;
    startStop_->setText(QStringLiteral("&Start Transfer"));
    unsetCursor();
    startDisplayTimer();
}

void UpDownProfileFrm::closeEvent(QCloseEvent* event)
{
    if (running_) {
        // The transfer stops as after a stop request; it runs inside this
        // window's start handler, so the window closes once it has returned.
        closeAsked_ = true;
        stop();
        event->ignore();
        return;
    }
    // Reached when idle, also by the close() that start() issues after a stopped run, as
    // showIdle() has cleared running_ by then.
    closeAsked_ = false;
    shared_.TransferStop = true;
    unsetCursor();
    startDisplayTimer();
    // The base class ends a visible dialog through reject(), whose override lets it pass because
    // running_ is false.
    QDialog::closeEvent(event);
}

// Escape arrives here without a close event, so the stop flag is set here too.
void UpDownProfileFrm::reject()
{
    // Escape closes the window as "Exit" does, never under a running transfer.
    if (running_)
        return;
    shared_.TransferStop = true;
    QDialog::reject();
}

} // namespace korvane::axes
