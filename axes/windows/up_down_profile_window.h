#pragma once
// UpDownProfileFrm: the modal window that moves motion profiles between the
// workspace and the connected device. It lists the profiles, every line
// selected, moves the selected ones one after the other with a progress bar,
// marks each line "  OK" or "  ERROR" and can be stopped. A run without a
// failure closes the window; so does the close box, during a run once the
// stopped transfer has returned.

#include "axes/profile_transfer.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace korvane::axes {

class UpDownProfileFrm : public QDialog {
    Q_OBJECT
public:
    // download: workspace to device; else device to workspace. The opener sets the caption.
    // Moves the profiles of `model`'s workspace; `shared` holds the device's
    // profile mask and the stop flag.
    UpDownProfileFrm(bool download, shell::ModelData& model, shell::SharedState& shared, QWidget* parent = nullptr);

    QListWidget* FileList() const { return list_; }
    QPushButton* StartStopBtn() const { return startStop_; }
    QPushButton* AbortBtn() const { return exit_; }
    QLabel* ActualFileLbl() const { return currentFile_; }
    QProgressBar* TransferPBar() const { return progress_; }
    bool transferRunning() const { return running_; }

public slots:
    void FileList_Click();
    // Starts a transfer, or stops the one that runs.
    void StartStopBtn_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // Lists the profiles afresh, every line selected and unmarked.
    void Form_Activate();
    void start();
    void stop();
    void showIdle();

    shell::SharedState& shared_;
    ProfileTransfer transfer_;
    QListWidget* list_ = nullptr;
    QPushButton* startStop_ = nullptr;
    QPushButton* exit_ = nullptr;
    QLabel* currentFile_ = nullptr;
    QProgressBar* progress_ = nullptr;
    bool running_ = false;
    // The close box was used during a transfer.
    bool closeAsked_ = false;
};

} // namespace korvane::axes
