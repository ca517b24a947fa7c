#pragma once
// ProfileSaveFrm: the modal window that saves several workspace profiles at
// once as point files under their default names into one folder (the
// workspace's, unless changed), and can fetch the device's profiles first.
// Files that could not be written are reported.

#include "axes/profile_save_list.h"

#include <QDialog>

#include <array>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace korvane::axes {

class ProfileSaveFrm : public QDialog {
    Q_OBJECT
public:
    enum SaveCommand { SaveSelected, SaveAll, ExitWithoutSaving };

    // Saves the profiles of `model`'s workspace into a folder, first in
    // `shared`'s work folder.
    ProfileSaveFrm(shell::ModelData& model, shell::SharedState& shared, QWidget* parent = nullptr);

    QListWidget* DocProfileList() const { return list_; }
    QLineEdit* SaveDirtxt() const { return folderText_; }
    QPushButton* ChSaveDirBtn() const { return changeFolder_; }
    QPushButton* SaveBtn(int i) const { return saveButtons_.at(static_cast<std::size_t>(i)); }
    QPushButton* UploadBtn() const { return upload_; }
    const QString& saveDir() const { return saveDir_; }

public slots:
    void ChSaveDirBtn_Click();
    void SaveBtn_Click(int index);
    void UploadBtn_Click();

private:
    void FillProfileList();

    shell::ModelData& model_;
    shell::SharedState& shared_;
    ProfileSaveList profiles_;
    QString saveDir_;
    QListWidget* list_ = nullptr;
    QLineEdit* folderText_ = nullptr;
    QPushButton* changeFolder_ = nullptr;
    std::array<QPushButton*, 3> saveButtons_{};
    QPushButton* upload_ = nullptr;
};

} // namespace korvane::axes
