#pragma once
// TransferFrm, the project list window, and TransferStatusFrm, the modal
// window that runs the download or backup of the application files.

#include "comm/dialogs/application_transfer.h"
#include "comm/dialogs/project_list.h"
#include "shell/core/poll_pause.h"
#include "shell/forms/subsystem_forms.h"

#include <QDialog>
#include <QWidget>

#include <optional>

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

    ApplicationTransfer transfer_;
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

class TransferFrm : public QWidget, public shell::TransferForm {
    Q_OBJECT
public:
    explicit TransferFrm(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    bool Active() const override { return active_; }
    void Refresh_Form() override { ActualizeData(); }
    void ProjectFileList_Click() override;

    QListWidget* ProjectFileList() const { return list_; }
    QPushButton* AllBtn() const { return allBtn_; }
    QPushButton* SelBtn() const { return selBtn_; }
    QLabel* SelectedFilesLbl() const { return selectedLbl_; }
    const ProjectList& project() const { return project_; }

public slots:
    void ActualizeData();
    void SelProjectBtn_Click();
    void SelBackupDir_Click();
    void BackupBtn_Click();
    void SelBtn_Click();
    void AllBtn_Click();
    void ProjectFileList_DblClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runTransfer(TransferStatusFrm& window);

    ProjectList project_;
    QLineEdit* projectPath_ = nullptr;
    QLineEdit* backupPath_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* fileNumLbl_ = nullptr;
    QLabel* selectedLbl_ = nullptr;
    QPushButton* allBtn_ = nullptr;
    QPushButton* selBtn_ = nullptr;
    QPushButton* backupBtn_ = nullptr;
    bool active_ = false;
};

} // namespace korvane::comm
