/*
 * Keeps the list rows and the lines of profiles_ in step by index: FillProfileList rebuilds both
 * together, and SaveBtn_Click copies the row selection back into the lines before profiles_ writes
 * the files. The target folder is held in saveDir_, which folderText_ merely displays; a save
 * without a folder asks for one first. UploadBtn_Click runs a nested transfer window on the same
 * model and then refills the list, so that the profiles it brought can be saved.
 */
#include "axes/windows/profile_save_window.h"

#include "axes/windows/up_down_profile_window.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/fixed_pitch_list.h"
#include "shell/ui/ui_service.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::axes {

ProfileSaveFrm::ProfileSaveFrm(shell::ModelData& model, shell::SharedState& shared, QWidget* parent)
    : QDialog(parent), model_(model), shared_(shared), profiles_(model, shared)
{
    setObjectName(QStringLiteral("ProfileSaveFrm"));
    setWindowTitle(QStringLiteral("Select profile to save"));

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("DocProfileList"));
    list_->setFont(QFont(QStringLiteral("Courier New")));
    shell::giveRowsFullHeight(list_);
    list_->setToolTip(QStringLiteral("Select profiles to save"));
    list_->setSelectionMode(QAbstractItemView::MultiSelection);
    folderText_ = new QLineEdit(this);
    folderText_->setObjectName(QStringLiteral("SaveDirtxt"));
    folderText_->setToolTip(QStringLiteral("Actual path to save files in"));
    // The folder changes only through "Change path".
    folderText_->setReadOnly(true);
    changeFolder_ = new QPushButton(QStringLiteral("&Change path"), this);
    changeFolder_->setObjectName(QStringLiteral("ChSaveDirBtn"));
    changeFolder_->setToolTip(QStringLiteral("Change path for saving profiles"));
    // The order has to follow SaveCommand, because the loop index becomes the argument of
    // SaveBtn_Click: entry 1, "Save &all", arrives there as SaveAll.
    const std::array<std::pair<const char*, const char*>, 3> saves{{
        {"&Save", "Save selected profiles"},
        {"Save &all", "Save all profiles"},
        {"&Exit", "No profile save"},
    }};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(saves[i].first), this);
        button->setObjectName(QStringLiteral("SaveBtn(%1)").arg(i));
        button->setToolTip(QString::fromLatin1(saves[i].second));
        connect(button, &QPushButton::clicked, this, [this, i] { SaveBtn_Click(i); });
        saveButtons_[static_cast<std::size_t>(i)] = button;
    }
    upload_ = new QPushButton(QStringLiteral("&Upload"), this);
    upload_->setObjectName(QStringLiteral("UploadBtn"));
    upload_->setToolTip(QStringLiteral("Open Window to upload profiles from device"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Profiles in document memory")));
    layout->addWidget(list_, 1);
    layout->addWidget(new QLabel(QStringLiteral("Path to save the profiles to:")));
    auto* folder = new QHBoxLayout;
    folder->addWidget(folderText_, 1);
    folder->addWidget(changeFolder_);
    layout->addLayout(folder);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : saveButtons_)
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(upload_);
    layout->addLayout(buttons);

    connect(changeFolder_, &QPushButton::clicked, this, &ProfileSaveFrm::ChSaveDirBtn_Click);
    connect(upload_, &QPushButton::clicked, this, &ProfileSaveFrm::UploadBtn_Click);
    shell::ArrowKeyNavigator::install(this);

    // The fill enables buttons and may move the focus, so the list and the buttons have to exist
    // by now.
    FillProfileList();
    saveDir_ = shared_.WorkDir;
    folderText_->setText(saveDir_);
}

// Adds one row per line in the same order, which the index lookup in SaveBtn_Click relies on.
// Clearing the list also drops the user's selection.
void ProfileSaveFrm::FillProfileList()
{
    profiles_.fill();
    list_->clear();
    for (const ProfileLine& line : profiles_.lines)
        list_->addItem(line.text());
    upload_->setEnabled(profiles_.uploadOffered());
    if (upload_->isEnabled())
        upload_->setFocus();
    SaveBtn(SaveSelected)->setEnabled(profiles_.saveOffered());
    SaveBtn(SaveAll)->setEnabled(profiles_.saveOffered());
}

// Takes a folder from a file dialog: the preset file name is only a placeholder, and just the
// directory part of the answer is kept, so /data/out/x gives /data/out. Cancelling leaves the old
// folder in place.
void ProfileSaveFrm::ChSaveDirBtn_Click()
{
    shell::FileDialogRequest request;
    request.title = QStringLiteral("Open Directory for saving profiles to");
    request.initialDir = saveDir_;
    request.fileName = QStringLiteral("Do not write something here");
    request.pathMustExist = true;
    const std::optional<QString> chosen = shell::ui().fileDialog(request);
    if (!chosen)
        return;
    saveDir_ = QDir::toNativeSeparators(QFileInfo(*chosen).absolutePath());
    folderText_->setText(saveDir_);
}

void ProfileSaveFrm::SaveBtn_Click(int index)
{
    if (index != ExitWithoutSaving) {
        // An unnamed workspace has no folder: the files go only where the user says.
        if (saveDir_.isEmpty())
            ChSaveDirBtn_Click();
        // Still empty means the folder dialog was cancelled: the window stays open and nothing is
        // written.
        if (saveDir_.isEmpty())
            return;
        setCursor(Qt::WaitCursor);
        // save() is not given the widget, so the selection has to reach the lines first.
        for (int k = 0; k < list_->count(); ++k)
            profiles_.lines[static_cast<std::size_t>(k)].selected = list_->item(k)->isSelected();
        const QStringList failures = profiles_.save(saveDir_, index == SaveAll);
        unsetCursor();
        if (!failures.isEmpty())
            shell::showMessage(failures.join(QLatin1Char('\n')), QStringLiteral("Profile save"),
                               shell::MsgIcon::Exclamation);
    }
    // Exit and both saves end here, even a save with failures, so the dialog result does not tell
    // them apart.
    accept();
}

void ProfileSaveFrm::UploadBtn_Click()
{
    UpDownProfileFrm transfer(false, model_, shared_, this);
    transfer.setWindowTitle(QStringLiteral("Upload profiles"));
    shell::ui().execDialog(transfer);
    // Refilled whatever the dialog result, since a stopped or partly failed run can still have
    // stored some profiles.
    FillProfileList();
    // Takes the focus from the upload button, which the refill may just have given it; a disabled
    // button ignores the call.
    SaveBtn(SaveAll)->setFocus();
}

} // namespace korvane::axes
