#pragma once
// TransferStatusFrm: the modal window that runs the download or backup of the
// application files and shows each file's progress.

#include "comm/application_transfer.h"
#include "comm/transfer_status.h"
#include "shell/core/poll_pause.h"

#include <QDialog>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace korvane::comm {

class TransferStatusFrm : public QDialog {
    Q_OBJECT
public:
    // A download of `files` from `folder`, or (download false) a backup into `folder`.
    TransferStatusFrm(bool download, const QString& folder, std::vector<TransferEntry> files = {},
                      QWidget* parent = nullptr);

    bool download;
    QListWidget* FileList() const { return list_; }
    QPushButton* StartStopBtn() const { return startStop_; }
    QPushButton* AbortBtn() const { return abort_; }
    QLabel* DoingLbl() const { return doing_; }

public slots:
    // False when the device's list could not be read (the window has closed).
    bool Form_Activate();
    void StartStopBtn_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void showEntry(int i);
    void showStep();

    ApplicationTransfer transfer_;
    TransferStatus status_;
    // The display timer stays off from the window's activation to its close.
    std::optional<shell::PollPause> pause_;
    QString folder_;
    QLineEdit* sourceDest_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* startStop_ = nullptr;
    QPushButton* abort_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* actualFile_ = nullptr;
    QLabel* doing_ = nullptr;
};

} // namespace korvane::comm
