#pragma once
// OptionFrm: the modal dialog of the program options. OK validates every
// box, applies all values at once and redraws the bars; Abort discards.

#include "shell/core/program_state.h"

#include <QDialog>

#include <array>

class QComboBox;
class QLineEdit;
class QListWidget;

namespace korvane::shell {

class OptionFrm : public QDialog {
    Q_OBJECT
public:
    explicit OptionFrm(QWidget* parent = nullptr);
    ~OptionFrm() override;

    QLineEdit* optionText(int row) const { return texts_[static_cast<size_t>(row)]; }

    void OkBtn_Click();
    void AbortBtn_Click();
    void DefaultBtn_Click(int row);
    void SearchBtn_Click();
    void OptionTxt_LostFocus(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* createAllPage();
    QWidget* createCommunicationPage();
    QWidget* createSafetyPage();
    QListWidget* createMaskList(const QString& name, const QStringList& entries, std::int32_t OptionMasks::*mask);
    void Form_Load();

    std::array<QLineEdit*, 8> texts_{};
    QComboBox* sdoChannel_ = nullptr;
    OptionMasks working_;
};

} // namespace korvane::shell
