#include "shell/ui/modal_escape.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace korvane::shell {

namespace {

bool isOpenModal(const QWidget* w)
{
    return w && w->isWindow() && w->isVisible() && w->isModal();
}

// Esc as the user presses it; a dialog that takes no Esc (a box without an
// escape button) is rejected.
void answerWithEsc(QWidget* window)
{
    if (!isOpenModal(window))
        return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
    if (auto* dialog = qobject_cast<QDialog*>(window); dialog && isOpenModal(dialog))
        dialog->reject();
}

} // namespace

ModalEscape::ModalEscape()
{
    if (!QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows)
        answerWithEsc(window);
}

ModalEscape::~ModalEscape()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool ModalEscape::eventFilter(QObject* watched, QEvent* event)
{
    // Answered once its showing is complete, from the loop that runs it.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        QPointer<QWidget> window = static_cast<QWidget*>(watched);
        if (window->isWindow())
            QMetaObject::invokeMethod(this, [window] { answerWithEsc(window); }, Qt::QueuedConnection);
    }
    return false;
}

} // namespace korvane::shell
