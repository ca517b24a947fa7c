#include "shell/ui/child_window.h"

#include "shell/ui/fixed_dialog_border.h"
#include "shell/ui/window_services.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSinglePointEvent>
#include <QScopedValueRollback>
#include <QTimer>

namespace korvane::shell {

namespace {

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

} // namespace

class ChildWindow::Watcher : public QObject {
public:
    explicit Watcher(ChildWindow* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override { return window_->watched(object, event); }

private:
    ChildWindow* window_;
};

ChildWindow::ChildWindow(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), watcher_(new Watcher(this))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    installEventFilter(watcher_);
}

// The watcher goes first: the events QWidget's own destructor sends (hiding,
// children removed) must not reach a window whose ChildWindow part is gone.
ChildWindow::~ChildWindow() { delete watcher_; }

void ChildWindow::closeWindow()
{
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

bool ChildWindow::keepsEscape(const QWidget* control) const
{
    // An open choice list closes on Escape and leaves the window open.
    const auto* box = qobject_cast<const QComboBox*>(control);
    return box != nullptr && box->view() != nullptr && box->view()->isVisible();
}

void ChildWindow::setFrame(Frame frame)
{
    frame_ = frame;
    applyFrame();
}

void ChildWindow::applyFrame()
{
    if (frame_ != Frame::Sizeable)
        GiveFixedDialogBorder(*this, frame_ == Frame::FixedDialogWithMinimise);
}

void ChildWindow::load()
{
    if (loaded_)
        return;
    loaded_ = true;
    loading();
    // An activation that came before the load.
    if (windowActive_)
        activated();
}

void ChildWindow::setWindowActive(bool active)
{
    if (active == windowActive_)
        return;
    windowActive_ = active;
    if (!loaded_)
        return;
    if (active)
        activated();
    else
        deactivated();
}

void ChildFrame::changeEvent(QEvent* event)
{
    const QScopedValueRollback<bool> changing(changingState_,
                                              changingState_ || event->type() == QEvent::WindowStateChange);
    QMdiSubWindow::changeEvent(event);
    // The area maximises the window it activates while another one is
    // maximised; a fixed frame cannot grow and would sit in the corner with
    // its buttons in the menu bar. It stays at its size, and the area has
    // restored the other windows on the way.
    if (event->type() == QEvent::WindowStateChange && isMaximized() && !hasMaximiseButton())
        showNormal();
}

bool ChildFrame::hasMaximiseButton() const
{
    // Without customising, a frame carries every button.
    const Qt::WindowFlags flags = windowFlags();
    return !flags.testFlag(Qt::CustomizeWindowHint) || flags.testFlag(Qt::WindowMaximizeButtonHint);
}

void ChildWindow::frameStateChanged(Qt::WindowStates before, Qt::WindowStates now)
{
    if ((before ^ now) & Qt::WindowActive)
        setWindowActive(now & Qt::WindowActive);
}

void ChildWindow::setLeaveRule(QLineEdit* field, std::function<void()> rule, FieldKeys keys)
{
    leaveRules_[field] = {std::move(rule), keys};
    watch(field);
}

void ChildWindow::setHint(QWidget* control, std::function<QString()> hint)
{
    control->setMouseTracking(true);
    hints_[control] = std::move(hint);
    watch(control);
}

void ChildWindow::showHint(QWidget* control, QPoint at)
{
    // A control passes the mouse moves it does not use on to its parent: a
    // control inside this one with a hint of its own has spoken already.
    for (QWidget* w = control->childAt(at); w != nullptr && w != control; w = w->parentWidget())
        if (hints_.count(w))
            return;
    if (const auto hint = hints_.find(control); hint != hints_.end())
        if (const QString text = hint->second(); !text.isEmpty())
            SetStatusText(text);
}

bool ChildWindow::belongs(const QWidget* control) const
{
    // A dialog or window opened from this one has keys of its own.
    for (const QWidget* w = control; w != nullptr; w = w->parentWidget()) {
        if (w == this)
            return true;
        if (w->isWindow())
            return false;
    }
    return false;
}

void ChildWindow::watch(QWidget* control)
{
    if (control != this && belongs(control))
        control->installEventFilter(watcher_);
}

void ChildWindow::watchAll()
{
    for (QWidget* control : findChildren<QWidget*>())
        watch(control);
}

bool ChildWindow::watched(QObject* object, QEvent* event)
{
    // Closed, the window's controls would act on a drive nobody sees.
    if (!loaded_ && isInput(event->type()))
        return true;
    switch (event->type()) {
    case QEvent::ChildPolished:
        // A control added after the window was first shown.
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
            watch(child);
            for (QWidget* inner : child->findChildren<QWidget*>())
                watch(inner);
        }
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QWidget* control = qobject_cast<QWidget*>(object);
        // A key at the window itself may be one its focused control passed on.
        if (control == this && focusWidget() != nullptr)
            control = focusWidget();
        if (key->key() == Qt::Key_Escape && !keepsEscape(control)) {
            closeWindow();
            return true;
        }
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (const auto leave = leaveRules_.find(object);
            enter && leave != leaveRules_.end() && leave->second.keys == FieldKeys::EnterLeaves) {
            leave->second.rule();
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        if (const auto leave = leaveRules_.find(object);
            leave != leaveRules_.end() && leave->second.keys != FieldKeys::Plain)
            // Deferred past the click that brought the focus; a field the focus
            // has left meanwhile (one focused on the way to another) selects
            // nothing, or it would show its selection unfocused.
            QTimer::singleShot(0, object, [field = static_cast<QLineEdit*>(object)] {
                if (field->hasFocus())
                    field->selectAll();
            });
        break;
    case QEvent::FocusOut: {
        // Another window taking the activation, or a menu, is no leaving;
        // neither is the window's own unloading.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        bool left = loaded_ && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        // Nor is another child window of the frame taking the activation
        // (the focus goes to it, or is cleared as this one's frame is
        // deactivated), nor this one minimised, nor the focus its frame moves
        // as it is restored.
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()); left && frame) {
            const QWidget* next = QApplication::focusWidget();
            const auto* own = qobject_cast<const ChildFrame*>(frame);
            left = !frame->isMinimized() && !(own && own->changingState())
                   && (next ? isAncestorOf(next) : frame->windowState().testFlag(Qt::WindowActive));
        }
        if (const auto leave = leaveRules_.find(object); left && leave != leaveRules_.end())
            leave->second.rule();
        break;
    }
    case QEvent::Enter:
    case QEvent::MouseMove:
        if (hints_.count(object)) {
            const auto* pointer = dynamic_cast<const QSinglePointEvent*>(event);
            showHint(static_cast<QWidget*>(object), pointer ? pointer->position().toPoint() : QPoint(-1, -1));
        }
        break;
    default:
        break;
    }
    return false;
}

bool ChildWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Polish:
        watchAll();
        break;
    case QEvent::ParentChange:
        // As a child window of the main window it is activated through its frame.
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            connect(frame, &QMdiSubWindow::windowStateChanged, this, &ChildWindow::frameStateChanged,
                    Qt::UniqueConnection);
            applyFrame();
        }
        break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        // Inside a frame these only say that the main window was activated.
        if (!qobject_cast<QMdiSubWindow*>(parentWidget()))
            setWindowActive(event->type() == QEvent::WindowActivate);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void ChildWindow::showEvent(QShowEvent* event)
{
    load();
    QWidget::showEvent(event);
}

bool ChildWindow::queryUnload() { return !loaded_ || closingQuestion(); }

void ChildWindow::unload(bool asked)
{
    if (loaded_) {
        unloadAsked_ = asked;
        unloading();
        unloadAsked_ = true;
        loaded_ = false;
    }
    windowActive_ = false;
}

void ChildWindow::unloadBrokenOff()
{
    if (loaded_)
        unloadingBrokenOff();
}

void ChildWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!loaded_)
        leaveFocus();
}

void ChildWindow::leaveFocus()
{
    QWidget* main = window();
    const auto inside = [this](const QWidget* w) { return w != nullptr && (w == this || isAncestorOf(w)); };
    // With the main window active, Qt moves the focus on from a hidden control
    // itself, through the controls' own focus events; moving it here as well
    // would run another window's focus rules in the middle of a close. Only
    // the focus the inactive main window keeps is left.
    if (main == this || !inside(main->focusWidget()) || inside(QApplication::focusWidget()))
        return;
    QWidget* next = main;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()); frame && frame->mdiArea()) {
        const auto frames = frame->mdiArea()->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
            QWidget* other = (*it)->widget();
            if (*it != frame && (*it)->isVisible() && other != nullptr) {
                next = other->focusWidget() != nullptr ? other->focusWidget() : other;
                break;
            }
        }
    }
    // The main window is not active: this only changes what its next
    // activation focuses, and no control sees a focus event now.
    next->setFocus(Qt::OtherFocusReason);
}

void ChildWindow::closeEvent(QCloseEvent* event)
{
    // A run-time error must not unwind through Qt's own close, which would
    // then take the window as closing for good and never close it again:
    // the close is refused and the error raised again once it has returned.
    try {
        if (!queryUnload()) {
            event->ignore();
            return;
        }
        unload();
    } catch (const std::exception&) {
        event->ignore();
        QTimer::singleShot(0, [error = std::current_exception()] { std::rethrow_exception(error); });
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace korvane::shell
