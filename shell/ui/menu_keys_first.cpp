/*
 * Steps in at ShortcutOverride, the event by which Qt lets the focused widget claim a key before
 * shortcuts are tried. For Ctrl with a letter it searches the actions of the widget's window and,
 * on a match, stops the event unaccepted.
 */
#include "shell/ui/menu_keys_first.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

namespace korvane::shell {
namespace {

bool windowsEditingKey(int key)
{
    return key == Qt::Key_C || key == Qt::Key_X || key == Qt::Key_V || key == Qt::Key_Z;
}

} // namespace

bool MenuKeysFirst::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The comparison below is exact, so Ctrl+Shift+U is not handled here; the keypad flag alone
    // makes no difference.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::ControlModifier || key->key() < Qt::Key_A || key->key() > Qt::Key_Z
        || windowsEditingKey(key->key()))
        return false;
    const QKeySequence sequence(key->keyCombination());
    for (const QAction* action : static_cast<QWidget*>(watched)->window()->findChildren<QAction*>()) {
        if (action->isEnabled() && action->shortcuts().contains(sequence)) {
            event->ignore(); // not the box's: the shortcut runs
            // Returning true keeps the event from the box, which could otherwise accept it and
            // take the key.
            return true;
        }
    }
    return false;
}

} // namespace korvane::shell
