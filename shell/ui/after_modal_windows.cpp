#include "shell/ui/after_modal_windows.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace korvane::shell {

namespace {

// Waits for one modal window to hide or go, then looks again for another.
class ModalCloseWait final : public QObject {
public:
    ModalCloseWait(QWidget& modal, std::function<void()> action) : action_(std::move(action))
    {
        modal.installEventFilter(this);
        connect(&modal, &QObject::destroyed, this, &ModalCloseWait::closed);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            closed();
        return false;
    }

private:
    void closed()
    {
        if (done_)
            return;
        done_ = true;
        // Queued: the modal window is off the application's modal stack by then.
        QMetaObject::invokeMethod(
            qApp, [action = std::move(action_)]() mutable { afterModalWindows(std::move(action)); },
            Qt::QueuedConnection);
        deleteLater();
    }

    std::function<void()> action_;
    bool done_ = false;
};

} // namespace

void afterModalWindows(std::function<void()> action)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
        action();
        return;
    }
    new ModalCloseWait(*modal, std::move(action));
}

} // namespace korvane::shell
