/*
 * Moves the keyboard focus between controls by their position on the screen when a modifier and an
 * arrow key are pressed. An event filter on the window's children turns a key press into a key
 * code and modifier bits and passes them by reference to the search, which zeroes both once it has
 * handled the key. The filter takes that zero as the sign to swallow the event. Enter in a text
 * box zeroes its key code in the same way.
 */
#include "shell/ui/arrow_key_navigate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <cmath>

namespace korvane::shell {

namespace {

struct ScreenRect {
    long long left, top, right, bottom;
};

ScreenRect screenRect(const QWidget* w)
{
    // Global coordinates make controls under different parents comparable. Right and bottom lie
    // one past the last pixel, so adjoining controls have a gap of 0.
    const QPoint origin = w->mapToGlobal(QPoint(0, 0));
    return {origin.x(), origin.y(), origin.x() + w->width(), origin.y() + w->height()};
}

bool isCandidate(const QWidget* w)
{
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible()
        && !w->isWindow();
}

// Half the difference of the centre sums, halves rounded to even.
long long halfDifference(long long a, long long b)
{
    // In the default rounding mode a difference of 5 gives 2 and one of 7 gives 4.
    return static_cast<long long>(std::nearbyint(static_cast<double>(a - b) / 2.0));
}

int modifierBits(Qt::KeyboardModifiers modifiers)
{
    int bits = 0;
    if (modifiers & Qt::ShiftModifier) bits |= kShiftMask;
    if (modifiers & Qt::ControlModifier) bits |= kCtrlMask;
    if (modifiers & Qt::AltModifier) bits |= kAltMask;
    return bits;
}

int keyCodeOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Left: return kKeyLeft;
    case Qt::Key_Up: return kKeyUp;
    case Qt::Key_Right: return kKeyRight;
    case Qt::Key_Down: return kKeyDown;
    default: return 0;
    }
}

} // namespace

void ArrowKeyNavigate(QWidget* window, int& shift, int& keyCode, int wantedShift,
                      QWidget* targetLeft, QWidget* targetRight, QWidget* targetUp,
                      QWidget* targetDown)
{
    // The match is exact: Ctrl+Shift is 3, not 2, so that key stays unconsumed.
    if (shift != wantedShift)
        return;
    if (keyCode != kKeyLeft && keyCode != kKeyUp && keyCode != kKeyRight && keyCode != kKeyDown)
        return;

    QWidget* active = window ? window->focusWidget() : nullptr;
    if (active) {
        const ScreenRect a = screenRect(active);
        QWidget* best = nullptr;
        double bestDistance = 2.0 * 1e9 * 1e9;
        for (QWidget* candidate : window->findChildren<QWidget*>()) {
            if (candidate == active || !isCandidate(candidate) || candidate->window() != window->window())
                continue;
            const ScreenRect c = screenRect(candidate);
            long long gap = 0;
            long long offset = 0;
            switch (keyCode) {
            case kKeyUp:
                gap = c.bottom - a.top;
                offset = halfDifference(c.left + c.right, a.left + a.right);
                break;
            case kKeyDown:
                gap = a.bottom - c.top;
                offset = halfDifference(c.left + c.right, a.left + a.right);
                break;
            case kKeyLeft:
                gap = c.right - a.left;
                offset = halfDifference(c.top + c.bottom, a.top + a.bottom);
                break;
            default:
                gap = a.right - c.left;
                offset = halfDifference(c.top + c.bottom, a.top + a.bottom);
                break;
            }
            // Above 0 the candidate overlaps the active control in this direction or lies on the
            // wrong side; 0 means touching and still counts.
            if (gap > 0)
                continue;
            // For Down with the active bottom at 120, a candidate top at 130 and centres 20 apart:
            // gap -10, offset 20, distance 100 + 400 = 500.
            const double distance = double(gap) * double(gap) + double(offset) * double(offset);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = candidate;
            }
        }
        QWidget* target = keyCode == kKeyLeft ? targetLeft
                        : keyCode == kKeyRight ? targetRight
                        : keyCode == kKeyUp ? targetUp
                                            : targetDown;
        // An explicit target wins over the nearest control and skips the candidate checks.
        if (!target)
            target = best;
        if (target)
            target->setFocus(Qt::TabFocusReason);
    }
    keyCode = 0;
    shift = 0;
}

void TextBoxEnterSelect(QLineEdit* box, int& keyAscii)
{
    if (!box)
        return;
    if (keyAscii == 13) {
        keyAscii = 0;
        // Leaving and re-entering runs the box's focus-loss validation.
        emit box->editingFinished();
        // Disabling takes the focus away; the box must be enabled again before setFocus, which
        // gives a disabled widget no focus.
        box->setEnabled(false);
        box->setEnabled(true);
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
    } else if (keyAscii == 0) {
        box->selectAll();
    }
}

ArrowKeyNavigator::ArrowKeyNavigator(QWidget* window)
    : QObject(window), window_(window)
{
    // Reaches only the children that exist now, so the controls must be created first.
    for (QWidget* child : window->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool ArrowKeyNavigator::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    int code = keyCodeOf(key->key());
    if (code == 0)
        return false;
    int shift = modifierBits(key->modifiers() & ~Qt::KeypadModifier);
    // Ctrl+arrow in an item view fails the match and so reaches the view itself.
    const int wanted = qobject_cast<QAbstractItemView*>(watched) ? kAltMask : kCtrlMask;
    ArrowKeyNavigate(window_, shift, code, wanted);
    // Still non-zero when the modifiers did not match: the control then gets the key.
    return code == 0;
}

} // namespace korvane::shell
