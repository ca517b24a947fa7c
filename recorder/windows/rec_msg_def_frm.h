#pragma once
// RecMsgDefFrm: the modal window "Record message definition". Thin over
// DefinitionEditor (the edit copy and its identifier list) and ValueGrid (the
// values of the shown definition): the controls show what those hold and pass
// the user's edits on. Only Ok writes the copy back to the recording.

#include "recorder/definition_editor.h"
#include "recorder/recorder_state.h"
#include "recorder/value_grid.h"
#include "shell/forms/subsystem_forms.h"

#include <QDialog>

#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace korvane::recorder {

class RecMsgDefFrm : public QDialog, public shell::SubsystemForm {
    Q_OBJECT
public:
    enum Button { NewIdBtn, DelIdBtn, NewValueBtn, DeleteValueBtn, OkBtn, AbortBtn, AddToFileBtn, LoadBtn, SaveBtn };

    explicit RecMsgDefFrm(RecorderState& state, QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    bool Active() const override { return active_; }
    void Refresh_Form() override { ShowMsgDefinition(); }

    QComboBox* RecMsgDefCbo() const { return list_; }
    QLineEdit* RecMsgDefTxt(int index) const { return boxes_.at(static_cast<std::size_t>(index)); }
    QTableWidget* Grid() const { return grid_; }
    QLineEdit* gridtxt() const { return cellText_; }
    QComboBox* gridcbo() const { return cellList_; }
    QPushButton* Btn(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }

public slots:
    void Form_Load();
    void ShowMsgDefinition();
    void Btn_Click(int index);
    // The grid's cell editor over the current cell; with `typed`, the text
    // box starts with that text instead of the cell's.
    void OpenCellEditor(const QString* typed = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void listChosen(int position);
    void showList();
    void fillBoxes();
    void fillGrid();
    void syncGridSelection();
    void showGridCurrent();
    void commitCellText();
    void closeCellEditors();
    void afterCellEditorEnter();
    bool boxKey(int box, int key, const QString& text);
    bool gridKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);
    void chooseFile(Button button);

    RecorderState& state_;
    DefinitionEditor editor_;
    ValueGrid values_;
    QComboBox* list_ = nullptr;
    std::array<QLineEdit*, 2> boxes_{};
    std::array<QString, 2> savedText_;
    QTableWidget* grid_ = nullptr;
    QLineEdit* cellText_ = nullptr;
    QComboBox* cellList_ = nullptr;
    bool cellTextOpen_ = false;
    std::array<QPushButton*, 9> buttons_{};
    bool active_ = false;
    bool filling_ = false;
};

} // namespace korvane::recorder
