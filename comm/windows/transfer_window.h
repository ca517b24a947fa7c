#pragma once
// TransferFrm, the project list window: the project file's list, the backup
// folder, and the commands that open the transfer status window.

#include "comm/project_list.h"
#include "shell/forms/subsystem_forms.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace korvane::comm {

class TransferStatusFrm;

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
