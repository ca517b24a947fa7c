#pragma once
// A drop-down list that takes a choice only when the user dropped it down and
// then clicked an entry or pressed Enter: moving through the closed list with
// the arrow keys or the wheel, and any change made by the program, take nothing.

#include <QComboBox>

namespace korvane::shell {

class ChoiceComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ChoiceComboBox(QWidget* parent = nullptr);

    void showPopup() override;

signals:
    // The user took the entry at index.
    void choiceTaken(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onActivated(int index);

    bool dropped_ = false;
    int lastKey_ = 0;
};

} // namespace korvane::shell
