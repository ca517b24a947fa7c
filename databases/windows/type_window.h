#pragma once
// The motor and drive editors: one window over TypeEditor, shown modally as
// the picker of an axis's type. Set New takes the current record's type (after
// the motor support check); Esc and the close box leave the caller's type.

#include "databases/type_editor.h"
#include "shell/core/model_data.h"
#include "shell/core/shared_state.h"

#include <QDialog>

#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace korvane::databases {

class TypeFrm : public QDialog {
    Q_OBJECT
public:
    // Takes the workspace axes' types of `model` from the module when
    // `shared` says one is connected.
    TypeFrm(TypeDatabase& db, const shell::ModelData& model, const shell::SharedState& shared, QWidget* parent);

    // The type handed in by the caller; after Set New the chosen type.
    QString Type;
    // False from the window's loading until a type is taken with Set New.
    bool SetNew = false;

    QComboBox* DBCbo() const { return list_; }
    // Box i of the editor; the description box is a QPlainTextEdit and not here.
    QLineEdit* Txt(int box) const;
    QPlainTextEdit* DescriptionTxt() const { return description_; }
    QPushButton* Btn(int index) const { return buttons_[static_cast<std::size_t>(index)]; }
    TypeEditor& editor() { return editor_; }

public slots:
    void Form_Activate();
    void ShowRecord();
    void DBCbo_Change();
    void Txt_LostFocus(int box);
    void Btn_Click(int index);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* boxWidget(int box) const;
    void showBox(int box);
    void fillList();
    // After New, Copy and Delete: the list re-read, the type box focused.
    void afterCommand();

    TypeEditor editor_;
    const shell::ModelData& model_;
    const shell::SharedState& shared_;
    QComboBox* list_ = nullptr;
    std::vector<QLineEdit*> boxes_;   // by box index; nullptr for the description
    QPlainTextEdit* description_ = nullptr;
    std::vector<QPushButton*> buttons_;
    bool activated_ = false;
};

class MotorFrm : public TypeFrm {
    Q_OBJECT
public:
    MotorFrm(const shell::ModelData& model, const shell::SharedState& shared, QWidget* parent = nullptr);
    QString& MotorType = Type;
};

class DriveFrm : public TypeFrm {
    Q_OBJECT
public:
    DriveFrm(const shell::ModelData& model, const shell::SharedState& shared, QWidget* parent = nullptr);
    QString& DriveType = Type;
};

// The picker protocol: shows the window modally with `type` handed in; `type`
// becomes the window's type afterwards. True when the user took a type with Set New.
// The window works for `model`, connected as `shared` says.
bool PickMotorType(QWidget* parent, QString& type, const shell::ModelData& model, const shell::SharedState& shared);
bool PickDriveType(QWidget* parent, QString& type, const shell::ModelData& model, const shell::SharedState& shared);

} // namespace korvane::databases
