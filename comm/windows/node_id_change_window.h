#pragma once
// ChangeIDFrm: the modal dialog "ID-Changing". On activation it checks the
// node's state, detects the bit rate and searches the bus; OK gives the
// connected node its new node-ID and bit rate.

#include "comm/node_id_change.h"
#include "shell/core/poll_pause.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace korvane::comm {

class ChangeIDFrm : public QDialog {
    Q_OBJECT
public:
    explicit ChangeIDFrm(QWidget* parent = nullptr);

    QLabel* MessageLbl() const { return message_; }
    QProgressBar* StatusPBar() const { return progress_; }
    QComboBox* CANBaudrateCbo() const { return baudrate_; }
    QLineEdit* NoTxt() const { return noTxt_; }
    QPushButton* OkBtn() const { return okBtn_; }
    QPushButton* AbortBtn() const { return abortBtn_; }
    bool SearchActive() const { return searchActive_; }

    // How the dialog reconnects after a change; the main window's by default.
    void setSearchDevice(std::function<void()> search) { change_.searchDevice = std::move(search); }

public slots:
    void Form_Activate();
    void OkBtn_Click();
    void AbortBtn_Click();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setWaitCursor(bool wait);
    void applyNodeRule();

    NodeIdChange change_;
    // The display timer stays off from the activation to the first close.
    std::optional<shell::PollPause> pause_;
    QLabel* message_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QComboBox* baudrate_ = nullptr;
    QLineEdit* noTxt_ = nullptr;
    QPushButton* okBtn_ = nullptr;
    QPushButton* abortBtn_ = nullptr;
    bool activated_ = false;
    bool searchActive_ = false;
    bool writeActive_ = false;
    bool changed_ = false;
};

} // namespace korvane::comm
