/*
 * Declares a window that the shell drives through the TransferForm interface. A refresh from the
 * shell and the window's own loading both end in ActualizeData, which rebuilds the display from
 * the stored paths. The download commands read project_ and the list side by side, so the two have
 * to be renewed together.
 */
#pragma once
// TransferFrm, the project list window: the project file's list, the backup
// folder, and the commands that open the transfer status window.

#include "comm/project_list.h"
#include "shell/forms/subsystem_forms.h"
#include "shell/ui/child_window.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace korvane::comm {

class TransferStatusFrm;

class TransferFrm : public shell::ChildWindow, public shell::TransferForm {
    Q_OBJECT
public:
    explicit TransferFrm(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    // Follows the loaded state, not the focus.
    bool Active() const override { return loaded(); }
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
    void loading() override;
    void unloading() override { HasFocus = false; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runTransfer(TransferStatusFrm& window);
    // Where a backup goes, also while no folder is chosen.
    void showBackupFolder();

    // Entry i belongs to row i of list_; changing one without the other makes the handlers take
    // the wrong file.
    ProjectList project_;
    // Children of this window, which Qt deletes with it; the constructor creates them before its
    // first ActualizeData.
    QLineEdit* projectPath_ = nullptr;
    QLineEdit* backupPath_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* fileNumLbl_ = nullptr;
    QLabel* selectedLbl_ = nullptr;
    QPushButton* allBtn_ = nullptr;
    QPushButton* selBtn_ = nullptr;
    QPushButton* backupBtn_ = nullptr;
};

} // namespace korvane::comm
