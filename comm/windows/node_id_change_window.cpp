/*
 * Runs the node-ID change as one sequence on the GUI thread: the first show schedules
 * Form_Activate, which checks the node, detects the rate and searches, and OkBtn_Click then hands
 * the entered values to change_. The callbacks set in the constructor let change_ report back and
 * keep events running during the search. Two flags guard the closing: searchActive_ turns a close
 * into a request to stop the search, and writeActive_ refuses it outright. Ways out lead through
 * closeEvent, which ends the poll pause and sets the dialog's result.
 */
#include "comm/windows/node_id_change_window.h"

#include "comm/com_setup.h"
#include "comm/node_list.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/workspace_defaults.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/ui_service.h"
#include "shell/ui/window_services.h"
#include "shell/ui/named_button.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane::comm {

namespace {

} // namespace

ChangeIDFrm::ChangeIDFrm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ChangeIDFrm"));
    setWindowTitle(QStringLiteral("ID-Changing"));
    setModal(true);

    message_ = new QLabel(QStringLiteral("Please wait I'm searching for Devices"), this);
    message_->setObjectName(QStringLiteral("MessageLbl"));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("StatusPBar"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    baudrate_ = new QComboBox(this);
    baudrate_->setObjectName(QStringLiteral("CANBaudrateCbo"));
    baudrate_->setToolTip(QStringLiteral("Choose new baudrate"));
    for (int i = 0; i < BaudEntryCount; ++i)
        baudrate_->addItem(BaudEntryText(i), BaudEntryRate(i));
    noTxt_ = new QLineEdit(this);
    noTxt_->setObjectName(QStringLiteral("NoTxt"));
    noTxt_->setToolTip(QStringLiteral("Enter new NODE-ID here"));
    noTxt_->setMouseTracking(true);
    noTxt_->installEventFilter(this);
    okBtn_ = shell::namedButton(this, QStringLiteral("OkBtn"), QStringLiteral("&Set new ID and Baudrate to Device"),
                                QStringLiteral("Change to the new values"));
    abortBtn_ = shell::namedButton(this, QStringLiteral("AbortBtn"), QStringLiteral("&Abort"),
                                   QStringLiteral("Close window without change"));

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Select new Baudrate"), baudrate_);
    fields->addRow(QStringLiteral("Enter the new ID (1-127)"), noTxt_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(okBtn_);
    buttons->addWidget(abortBtn_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message_);
    layout->addWidget(progress_);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(okBtn_, &QPushButton::clicked, this, &ChangeIDFrm::OkBtn_Click);
    connect(abortBtn_, &QPushButton::clicked, this, &ChangeIDFrm::AbortBtn_Click);
    // An emptied field is left alone, so that the user can clear it and type a new number. Leaving
    // the field, Enter and OK apply the rule to an empty text as well.
    connect(noTxt_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.isEmpty())
            applyNodeRule();
    });

    change_.showStatus = shell::SetStatusText;
    change_.showBaudrate = shell::ShowBaudrate;
    change_.showProgress = [this](int percent) { progress_->setValue(percent); };
    // Pending events run first, so a click on Abort or a close during the search has already
    // cleared the flag when it is returned.
    change_.continueSearch = [this] {
        QCoreApplication::processEvents();
        return searchActive_;
    };
    change_.searchDevice = [] {
        if (shell::WindowServices* main = shell::windowServices())
            main->SearchDevice(false);
    };
    // During a write both buttons are off and closeEvent refuses to close, so the dialog stays
    // until the write has ended.
    change_.writing = [this](bool active) {
        writeActive_ = active;
        okBtn_->setEnabled(!active);
        abortBtn_->setEnabled(!active);
        setWaitCursor(active);
        if (active)
            message_->setText(QStringLiteral("Please wait a moment...(10 sec)"));
    };
    shell::ArrowKeyNavigator::install(this);
    // Every move of the pointer over the field or the free area names it in
    // the status panel, also when it comes back from a control.
    setMouseTracking(true);
    installEventFilter(this);

    // Set after the connect above, so the starting number passes through the node rule too.
    noTxt_->setText(QString::number(NodeIdChange::WorkspaceNode()));
}

void ChangeIDFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show starts the sequence. The zero timer lets the show finish first, as
    // Form_Activate may open a message or stay in the search for a while.
    if (!activated_) {
        activated_ = true;
        QTimer::singleShot(0, this, &ChangeIDFrm::Form_Activate);
    }
}

void ChangeIDFrm::setWaitCursor(bool wait)
{
    if (wait) {
        setCursor(Qt::WaitCursor);
        // Abort keeps the normal arrow because it can still be clicked while the search runs.
        abortBtn_->setCursor(Qt::ArrowCursor);
    } else {
        unsetCursor();
        abortBtn_->unsetCursor();
    }
}

void ChangeIDFrm::Form_Activate()
{
    // Each early exit below goes through close(), whose handler ends this pause.
    pause_.emplace(shell::PollPause::PollFlag::Untouched);
    if (!NodeIdChange::NodeStateAllowsChange()) {
        shell::showMessage(QStringLiteral("Select Pre-Operational Mode "), QStringLiteral("Error"),
                           shell::MsgIcon::Information);
        close();
        return;
    }
    if (!NodeIdChange::MaySearch()) {
        close();
        return;
    }
    writeActive_ = false;
    // Nothing can be entered or set until the search has finished.
    baudrate_->setEnabled(false);
    okBtn_->setEnabled(false);
    noTxt_->setEnabled(false);
    if (change_.DetectRate() == 0) {
        close();
        return;
    }
    // Set only after the checks above: with the flag on, closeEvent would turn down their close().
    searchActive_ = true;
    setWaitCursor(true);
    baudrate_->setCurrentIndex(BaudEntryOf(change_.NewBaudrate));
    message_->setText(QStringLiteral("Please wait I'm searching for Devices"));
    // After an Abort or a close by the user the flag is already cleared, so this close() goes
    // through.
    if (!change_.Search()) {
        setWaitCursor(false);
        close();
        return;
    }
    message_->setText(QStringLiteral("Choose new NODE-ID and Baudrate"));
    shell::RefreshOpenForms();
    shell::SetStatusText(QStringLiteral("Search for connected devices finished.  %1 device(s) found")
                  .arg(nodeList().count()));
    noTxt_->setEnabled(true);
    // With two or more devices the rate stays locked: nodes on one CAN bus must share a bit rate,
    // and this dialog changes just the connected node.
    baudrate_->setEnabled(nodeList().count() <= 1);
    // From here on Abort and the close button close the dialog instead of stopping a search.
    searchActive_ = false;
    okBtn_->setEnabled(true);
    setWaitCursor(false);
}

void ChangeIDFrm::applyNodeRule()
{
    const QString clamped = NodeIdChange::ClampNodeText(noTxt_->text());
    // Written back only when the rule alters the text, because setText moves the cursor to the
    // end, which would disturb typing in the middle of a number.
    if (clamped != noTxt_->text())
        noTxt_->setText(clamped);
}

void ChangeIDFrm::OkBtn_Click()
{
    applyNodeRule();
    const NodeIdChange::Outcome outcome = change_.Apply(noTxt_->text().toInt(), baudrate_->currentIndex());
    // With any other outcome the dialog stays open and keeps the entries for another try.
    if (outcome != NodeIdChange::Outcome::Changed)
        return;
    changed_ = true;
    close();
}

void ChangeIDFrm::AbortBtn_Click()
{
    if (searchActive_)
        searchActive_ = false;   // the search closes the dialog after this probe
    else
        close();
}

void ChangeIDFrm::reject()
{
    // Escape arrives here. Taking Abort's path makes it stop a running search first, where
    // QDialog's own reject would hide the dialog at once.
    AbortBtn_Click();
}

void ChangeIDFrm::closeEvent(QCloseEvent* event)
{
    // The display runs again with the first attempt to close, also one the
    // search or a write still refuses.
    pause_.reset();
    if (searchActive_) {
        // The close is only noted: the search sees the cleared flag at its next probe, and
        // Form_Activate then closes the dialog.
        searchActive_ = false;
        event->ignore();
        return;
    }
    if (writeActive_) {
        event->ignore();
        return;
    }
    event->accept();
    // The caller gets Accepted only after a completed change.
    QDialog::done(changed_ ? QDialog::Accepted : QDialog::Rejected);
}

bool ChangeIDFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == noTxt_) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // Delayed, because the mouse press that brought the focus would otherwise place the
            // cursor and drop the selection.
            QTimer::singleShot(0, noTxt_, &QLineEdit::selectAll);
            break;
        case QEvent::FocusOut:
            applyNodeRule();
            break;
        case QEvent::MouseMove:
            shell::SetStatusText(QStringLiteral("Actual NODE: %1  Limit: 1 - 127").arg(NodeIdChange::WorkspaceNode()));
            break;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                applyNodeRule();
                noTxt_->selectAll();
                // Enter is used up here, so it can't go on to the dialog and press a default
                // button.
                return true;
            }
            break;
        }
        default:
            break;
        }
    } else if (watched == this && event->type() == QEvent::MouseMove) {
        shell::SetStatusText(windowTitle());
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace korvane::comm
