#pragma once
// Focus movement with modifier+arrow keys and the Enter handling of text
// boxes, shared by every window of the program.

#include <QObject>

class QLineEdit;
class QWidget;

namespace korvane::shell {

// Modifier bits of a key event.
constexpr int kShiftMask = 1;
constexpr int kCtrlMask = 2;
constexpr int kAltMask = 4;
// Key codes of the arrow keys.
constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;

// When `shift` is exactly `wantedShift` and `keyCode` an arrow key, moves the
// focus from the window's focused control to the nearest enabled, visible
// tab-stop control lying wholly on that side (ties go to the control created
// first), or to the explicit target for that direction. Then both `keyCode`
// and `shift` are set to 0: the key is consumed whether or not the focus moved.
void ArrowKeyNavigate(QWidget* window, int& shift, int& keyCode, int wantedShift,
                      QWidget* targetLeft = nullptr, QWidget* targetRight = nullptr,
                      QWidget* targetUp = nullptr, QWidget* targetDown = nullptr);

// Enter (13) in a text box: the code becomes 0 and the box loses and regains
// the focus, so that its focus-loss validation runs. Code 0 (focus gained):
// the whole text is selected. Other codes: nothing.
void TextBoxEnterSelect(QLineEdit* box, int& keyAscii);

// Installed on a window: the key-down handler of every control calls
// ArrowKeyNavigate with Ctrl, grids with Alt.
class ArrowKeyNavigator : public QObject {
public:
    explicit ArrowKeyNavigator(QWidget* window);
    static void install(QWidget* window) { new ArrowKeyNavigator(window); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
};

} // namespace korvane::shell
