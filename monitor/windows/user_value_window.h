#pragma once
// UserValueFrm, "User defined device values": the read-writeable and the
// actual user value lists in two grids, edited in place through a floating
// text box or choice box laid over the current cell. The window only edits
// the lists; it never talks to the device.

#include "monitor/user_value_cells.h"
#include "shell/core/model_data.h"
#include "shell/core/shared_state.h"
#include "shell/forms/subsystem_forms.h"
#include "shell/ui/child_window.h"

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace korvane::shell {
class ChoiceComboBox;
}

namespace korvane::monitor {

class UserValueFrm : public shell::ChildWindow, public shell::UserValueForm {
    Q_OBJECT
public:
    // Edits `model`'s user values; its layout is kept in `shared`'s settings.
    UserValueFrm(shell::ModelData& model, shell::SharedState& shared, QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    bool Active() const override { return loaded(); }
    void Refresh_Form() override;
    // Colours the read-writeable grid when an entry differs from the device's.
    void PaintCompareColors() override;
    // The polled values into the actual grid's Value column.
    void ShowActualValues() override;

    QTableWidget* ValGrid(int index) const { return grids_.at(static_cast<std::size_t>(index)); }
    QLineEdit* ValTxt() const { return valTxt_; }
    shell::ChoiceComboBox* ValCbo() const { return valCbo_; }
    QPushButton* ReWriteBtn(int index) const { return reWriteBtns_.at(static_cast<std::size_t>(index)); }
    QPushButton* Actualbtn(int index) const { return actualBtns_.at(static_cast<std::size_t>(index)); }
    QPushButton* DefaultVisBtn() const { return defaultVisBtn_; }
    QPushButton* Whatthishelpbtn() const { return whatsThisBtn_; }
    QLabel* xLbl(int index) const { return labels_.at(static_cast<std::size_t>(index)); }

public slots:
    void ReWriteBtn_Click(int index);
    void Actualbtn_Click(int index);
    void DefaultVisBtn_Click();
    void Whatthishelpbtn_Click();
    void ValGridBeginEdit(int index);
    void ValGridEndEdit(int index);

protected:
    void loading() override { Form_Load(); }
    void unloading() override { Form_Unload(); }
    // Escape belongs to the cell editors while they have the focus.
    bool keepsEscape(const QWidget* control) const override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void Form_Load();
    void Form_QueryUnload();
    // Ends an open edit and stores the layout.
    void Form_Unload();
    void Form_Resize();
    void addRow(UserGrid grid);
    void deleteRow(UserGrid grid);
    // The grid row of the current cell as the lists count it: row r shows entry r - 1; 0: none.
    int currentListRow(UserGrid grid) const;
    shell::UserParList& listOf(UserGrid grid) const;
    void fillRow(UserGrid grid, int entry);
    void setCell(UserGrid grid, int row, int column, const QString& text);
    QString cellText(UserGrid grid, int row, int column) const;
    // Gives the grid the focus: an open edit ends, the choice box closes.
    void focusGrid(UserGrid grid);
    void hideTextEditor();
    void hideChoiceEditor();
    void placeEditor(QWidget* editor, UserGrid grid, bool fullHeight);
    // Enter in an editor: on to the next cell, then the grid takes the focus.
    void moveToNextCell();
    void takeChoice();
    bool gridKey(UserGrid grid, QKeyEvent* key);
    bool textEditorKey(QKeyEvent* key);
    bool choiceEditorKey(QKeyEvent* key);
    void showHelp(QWidget* control);
    QWidget* frame();
    // A column's default width, wide enough for its header's text and its choices.
    int defaultColumnPixels(int grid, int column) const;

    std::array<QTableWidget*, 2> grids_{};
    std::array<QLabel*, 2> labels_{};
    std::array<QPushButton*, 2> reWriteBtns_{};
    std::array<QPushButton*, 2> actualBtns_{};
    QPushButton* defaultVisBtn_ = nullptr;
    QPushButton* whatsThisBtn_ = nullptr;
    QLineEdit* valTxt_ = nullptr;
    shell::ChoiceComboBox* valCbo_ = nullptr;

    // The grid and cell the open editor belongs to (list row as currentListRow counts).
    UserGrid editGrid_ = UserGrid::ReWrite;
    int editRow_ = 0;
    int editColumn_ = 0;
    shell::ModelData& model_;
    shell::SharedState& shared_;
};

} // namespace korvane::monitor
