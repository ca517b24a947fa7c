#pragma once
// FileHeaderFrm: edits the four header texts of the workspace (title,
// producer, firm, description) that the header page prints.

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

namespace korvane::shell {

class FileHeaderFrm : public QDialog {
    Q_OBJECT
public:
    explicit FileHeaderFrm(QWidget* parent = nullptr);

    QWidget* PrnText(int i) const;
    void OkAbortBtn_Click(int index);   // 0 "&Ok", 1 "&Abort"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void PrnText_LostFocus(int i);

    QLineEdit* lines_[3] = {};
    QPlainTextEdit* description_ = nullptr;
};

} // namespace korvane::shell
