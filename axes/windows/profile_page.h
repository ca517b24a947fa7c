#pragma once
// The motion-profile page of the axis window: the profile list, the name and
// header fields, the grid of points with its cell editing, the grid commands
// with the system clipboard, and the profile buttons (load, save, delete,
// transfer, save several). The rows and their check live in ProfileEditor;
// the page shows them and turns the user's actions into its commands.

#include "axes/profile_editor.h"
#include "shell/forms/subsystem_forms.h"

#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace korvane::axes {

class ProfGraphicFrm;

class ProfilePage : public QWidget {
    Q_OBJECT
public:
    enum GridCommand { AddRow, DeleteRows, FillIn, CutRows, CheckRows };
    enum ProfileCommand { UploadProfiles, DownloadProfiles, LoadProfile, SaveProfile, ShowGraph, DeleteProfile,
                          SaveSeveral };
    static constexpr int GridCommandCount = 5;
    static constexpr int ProfileCommandCount = 7;

    // Shows the profile window.SelectedProf of window.SelectedAxis.
    // Edits the profiles of `model`'s workspace with `shared`'s flags.
    ProfilePage(shell::AxesForm& window, shell::ModelData& model, shell::SharedState& shared,
                QWidget* parent = nullptr);
    ~ProfilePage() override;

    // The whole page from the profile shown: name, header fields, buttons, list, rows, check.
    void ActualizeProfileGrid();
    // The four entries of the profile list for the axis shown; the selection stays.
    void SetProfileCbo();
    // The name, the three header fields and the buttons (the end of the axis window's refill).
    void showHeaderAndButtons();

    QComboBox* ProfilesCbo() const { return profiles_; }
    QLineEdit* ProfTxt() const { return name_; }
    QLineEdit* EndPosTxt() const { return endPos_; }
    QLineEdit* KsTxt() const { return ks_; }
    QLineEdit* NmTxt() const { return torqueScale_; }
    QTableWidget* ProfilesGrid() const { return grid_; }
    QPushButton* GridBtn(int i) const { return gridButtons_.at(static_cast<std::size_t>(i)); }
    QPushButton* ProfileBtn(int i) const { return profileButtons_.at(static_cast<std::size_t>(i)); }
    const ProfileEditor& editor() const { return editor_; }
    // The profile graph window once "Show graphical" opened it.
    ProfGraphicFrm* graphWindow() const { return graph_.get(); }

public slots:
    void ProfilesCbo_Click();
    void ProfTxt_Change();
    void EndPosTxt_Change();
    void KsTxt_Change();
    void NmTxt_Change();
    // Leaving a header field shows the stored word; the torque scale rebuilds the rows.
    void HeaderTxt_LostFocus(QLineEdit* field);
    void GridBtn_Click(int index);
    void ProfileBtn_Click(int index);
    // Ctrl+C, Ctrl+V, Ctrl+P, Ctrl+X and Delete on the grid.
    void ProfilesGrid_KeyDown(int keyCode, Qt::KeyboardModifiers modifiers);
    // Enter on the grid opens the cell editor, as a double-click does.
    void ProfilesGrid_Enter();
    // Scrolling the grid ends an open edit.
    void ProfilesGrid_Scroll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    shell::ProfileSlot& slot() const;
    void select();   // the window's axis and profile into the editor
    void showHeaderFields();
    void UpdateProfileButtons();
    // The rows as the editor holds them, the marked cell painted.
    void showRows();
    void cellEdited(int tableRow, int column);
    // Enter in the cell editor: the cell to the right, or the first of the next row.
    void moveAfterEnter();
    // After a row command: the rows into the points, the check, the rows shown again.
    void commitRows(bool rewriteList);
    // The rows, the buttons and the cursor after a check: the cursor goes to
    // the cell the check marked, else to the value just edited when the rows
    // now list the points in another order, else to the cell the check
    // cleared; unless the edit it checked was closed with Enter, which moves
    // on from the edited value's row.
    void showCheck(const ProfileEditor::CheckOutcome& outcome, bool editorClosing = false);
    void placeCheckCursor();
    // The grid's current cell (r1, c1) and the far end of its selection (r2, c2), grid rows counting the title.
    struct Selection {
        int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    };
    Selection selection() const;
    void copy();
    void paste(bool insert);
    void cut();
    void loadProfile();
    void saveProfile();
    void transfer(bool download);
    // The plot record of the profile shown; the graph window is told which profile that is.
    void BuildProfileCurves();
    void showGraph();

    shell::AxesForm& window_;
    shell::ModelData& model_;
    shell::SharedState& shared_;
    ProfileEditor editor_;
    QComboBox* profiles_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* endPos_ = nullptr;
    QLineEdit* ks_ = nullptr;
    QLineEdit* torqueScale_ = nullptr;
    QTableWidget* grid_ = nullptr;
    std::array<QPushButton*, GridCommandCount> gridButtons_{};
    std::array<QPushButton*, ProfileCommandCount> profileButtons_{};
    // Rows are being shown: the grid's change signals are not the user's edits.
    bool showing_ = false;
    // The cell the last check leads the cursor to, until it is placed.
    std::optional<GridCell> checkCursor_;
    // The table row that lists the point of the cell just edited, when its
    // check listed the points in another order; Enter moves on from there.
    std::optional<int> editedRow_;
    std::unique_ptr<ProfGraphicFrm> graph_;
};

} // namespace korvane::axes
