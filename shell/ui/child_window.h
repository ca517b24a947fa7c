#pragma once
// What every child window of the program does alike: it loads when it is
// first shown and unloads when it closes and its closing question agrees
// (where it stores its layout, also when the main window closes it at the
// program's end); it is activated once each time it becomes the active
// window; it sees Escape before its controls and closes on it; a text box's
// leave rule runs when the focus leaves the box; the control under the mouse
// writes its hint into the status panel. A window that is not loaded takes
// no key or click, and its unload takes the focus the main window keeps out
// of it, so that a closed window never acts on the keyboard.
// A window derives from it and fills in the steps it needs.

#include <QMdiSubWindow>
#include <QWidget>

#include <functional>
#include <map>

class QLineEdit;

namespace korvane::shell {

// The frame of a child window inside the main window. Restored from
// minimised it gives the focus back to a control of its own choice: that
// move is no user's, and leaves no field (ChildWindow). A frame without a
// maximise button is never maximised.
class ChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    using QMdiSubWindow::QMdiSubWindow;
    // Inside a change of the window state: minimised, restored, maximised.
    bool changingState() const { return changingState_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    bool hasMaximiseButton() const;

    bool changingState_ = false;
};

class ChildWindow : public QWidget {
    Q_OBJECT
public:
    // The frame's buttons while the window is a child window of the main window.
    enum class Frame {
        Sizeable,                   // the area's usual frame: minimise, maximise, sizing border
        FixedDialog,                // fixed size, close button only
        FixedDialogWithMinimise,    // fixed size, minimise and close buttons
    };
    // What a text box's keys do besides typing.
    enum class FieldKeys {
        Plain,            // nothing
        SelectOnEntry,    // entering the box selects its whole text
        EnterLeaves,      // as SelectOnEntry, and Enter runs the leave rule
    };

    explicit ChildWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~ChildWindow() override;

    // From the load to the unload.
    bool loaded() const { return loaded_; }
    // Between an activation and the next deactivation.
    bool windowActive() const { return windowActive_; }
    // Closes the window, with its frame when it is a child window.
    void closeWindow();
    // The two steps of a close, for the program's end, which asks every
    // window before it unloads any: the closing question (true when the
    // window may unload; a window not loaded always may), and the unload
    // without asking again. A close of the window alone takes both at once.
    bool queryUnload();
    // `asked`: the closing question came before (false on the program's
    // endings that ask nothing, which show no box either).
    void unload(bool asked = true);
    // A run-time error broke the unload off and the program goes on without
    // it: what the window still holds for a module is handed over where the
    // program finds it without the window.
    void unloadBrokenOff();

protected:
    // The window's own steps, each run once per load, activation,
    // deactivation and unload. An activation that comes before the load
    // runs after it.
    virtual void loading() {}
    virtual void activated() {}
    virtual void deactivated() {}
    virtual void unloading() {}
    virtual void unloadingBrokenOff() {}
    // Whether the window may unload now; it may ask the user or refuse.
    virtual bool closingQuestion() { return true; }
    // While unloading: whether the closing question came before.
    bool unloadAsked() const { return unloadAsked_; }
    // A control that uses Escape itself (an open choice list, a cell
    // editor): Escape there does not close the window.
    virtual bool keepsEscape(const QWidget* control) const;

    void setFrame(Frame frame);
    // Loads the window unless it is loaded: for a window that places itself
    // before it is shown.
    void load();
    // Leaving `field` for another control of the program runs `rule`; the
    // focus going to another window or to a menu is no leaving.
    void setLeaveRule(QLineEdit* field, std::function<void()> rule, FieldKeys keys = FieldKeys::EnterLeaves);
    // The text the status panel shows while the mouse is over `control`.
    // Where controls with hints lie inside each other the innermost speaks;
    // an empty text leaves the panel as it is.
    void setHint(QWidget* control, std::function<QString()> hint);

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Watcher;
    friend class Watcher;

    struct LeaveRule {
        std::function<void()> rule;
        FieldKeys keys;
    };

    void setWindowActive(bool active);
    // After the unload's hide: the focus the main window keeps for its next
    // activation goes to the next child window shown, else to the main window.
    void leaveFocus();
    void frameStateChanged(Qt::WindowStates before, Qt::WindowStates now);
    void applyFrame();
    // Sees the keys of the window's controls before they do.
    void watch(QWidget* control);
    void watchAll();
    bool belongs(const QWidget* control) const;
    bool watched(QObject* object, QEvent* event);
    void showHint(QWidget* control, QPoint at);

    Watcher* watcher_;
    Frame frame_ = Frame::Sizeable;
    bool loaded_ = false;
    bool unloadAsked_ = true;
    bool windowActive_ = false;
    std::map<const QObject*, LeaveRule> leaveRules_;
    std::map<const QObject*, std::function<QString()>> hints_;
};

} // namespace korvane::shell
