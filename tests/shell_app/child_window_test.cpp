// The child-window base: Escape, activation, leaving a field, hints, the
// frame's buttons and the unload, on a small window of its own.
#include "shell_fixture.h"

#include "shell/ui/child_window.h"
#include "shell/windows/status_panel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

#include <memory>

namespace korvane::test {
namespace {

using shell::FormId;

// What the probe windows did, across their lives.
struct Steps {
    int loads = 0;
    int activations = 0;
    int deactivations = 0;
    int unloads = 0;
    int leaves = 0;
    int editorEscapes = 0;
    bool storedBeforeMainUnload = false;
};
// One set of counters for the whole process, so that it outlives probes that are destroyed; SetUp
// clears it before each test.
Steps& steps()
{
    static Steps s;
    return s;
}

// A small window with a control for each behaviour under test: a field with a leave rule, an
// editor that uses Escape itself, a choice list, and a label within a frame, both with hints. It
// can stand alone or, through the form factory, be opened by the main window.
class Probe : public shell::ChildWindow, public shell::SubsystemForm {
public:
    explicit Probe(Frame frame = Frame::Sizeable)
    {
        setObjectName(QStringLiteral("Probe"));
        setWindowTitle(QStringLiteral("Probe"));
        setFrame(frame);
        field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("Field"));
        editor = new QLineEdit(this);
        editor->setObjectName(QStringLiteral("Editor"));
        editor->installEventFilter(this);
        choice = new QComboBox(this);
        choice->addItems({QStringLiteral("a"), QStringLiteral("b")});
        frameBox = new QWidget(this);
        inner = new QLabel(QStringLiteral("inner"), frameBox);
        // Covers just the upper left of a frame at least 80 by 40, which leaves the frame room
        // where a move is not over the label.
        inner->setGeometry(0, 0, 40, 20);
        frameBox->setMinimumSize(80, 40);
        auto* layout = new QVBoxLayout(this);
        for (QWidget* w : {static_cast<QWidget*>(field), static_cast<QWidget*>(editor),
                           static_cast<QWidget*>(choice), frameBox})
            layout->addWidget(w);
        setLeaveRule(field, [] { ++steps().leaves; });
        setHint(frameBox, [] { return QStringLiteral("outer hint"); });
        // Reads innerHint when the hint is asked for, so a test can change it after construction.
        setHint(inner, [this] { return innerHint; });
    }

    QWidget* widget() override { return this; }
    // Goes by the base's load state, not by visibility, so the tests can tell an unload from a
    // mere hiding.
    bool Active() const override { return loaded(); }
    void Refresh_Form() override {}

    QLineEdit* field = nullptr;
    QLineEdit* editor = nullptr;
    QComboBox* choice = nullptr;
    QWidget* frameBox = nullptr;
    QLabel* inner = nullptr;
    QString innerHint = QStringLiteral("inner hint");

protected:
    void loading() override { ++steps().loads; }
    void activated() override { ++steps().activations; }
    void deactivated() override { ++steps().deactivations; }
    void unloading() override
    {
        ++steps().unloads;
        // The child has to unload before the main window's exit is requested; the flag still being
        // false here is the evidence.
        steps().storedBeforeMainUnload = !shell::shared().ExitRequested;
    }
    // The editor drops its edit on Escape, as a grid's cell editor does.
    bool keepsEscape(const QWidget* control) const override
    {
        // The base's answer still applies to the other controls; the editor is merely added to it.
        return control == editor || ChildWindow::keepsEscape(control);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == editor && event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Counts the key and returns true, which ends its handling, so the editor never sees
            // it. Other events go on to the base's filter, which must not be cut off.
            ++steps().editorEscapes;
            return true;
        }
        return ChildWindow::eventFilter(watched, event);
    }
};

// Sends the key press to the control whether or not it has the focus. If the control does not
// accept it, Qt passes it on to the parent widgets.
void press(QWidget* w, Qt::Key key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Delivers a FocusOut without moving the focus, so that the reason can be chosen freely and
// nothing else changes.
void leave(QWidget* w, Qt::FocusReason reason)
{
    QFocusEvent event(QEvent::FocusOut, reason);
    QApplication::sendEvent(w, &event);
}

void moveOver(QWidget* w, QPoint at)
{
    QMouseEvent event(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

class ChildWindowTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        steps() = {};
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        shell::installFormFactory(FormId::OPModeFrm, {});
        installCountingStandIns();
    }

    // The probe as the main window's child window in place of the NMT window.
    Probe& childProbe(shell::MainFrm& main)
    {
        // The factory has to be installed before ShowForm, and the cast below relies on its making
        // a Probe.
        shell::installFormFactory(FormId::OPModeFrm, [] { return std::make_unique<Probe>(); });
        main.ShowForm(FormId::OPModeFrm, true);
        return static_cast<Probe&>(*main.form(FormId::OPModeFrm));
    }
};

TEST_F(ChildWindowTest, EscapeClosesFromEveryControlButOneThatKeepsIt)
{
    struct Case {
        const char* control;
        // A function that takes the probe, since the table is written before the probe exists.
        QWidget* (*of)(Probe&);
        bool closes;
    };
    const Case cases[] = {
        {"field", [](Probe& p) -> QWidget* { return p.field; }, true},
        {"closed choice list", [](Probe& p) -> QWidget* { return p.choice; }, true},
        {"label inside a frame", [](Probe& p) -> QWidget* { return p.inner; }, true},
        {"the window itself", [](Probe& p) -> QWidget* { return &p; }, true},
        {"cell editor", [](Probe& p) -> QWidget* { return p.editor; }, false},
    };
    Probe probe;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // The same probe serves all rows; show loads it again after a row whose Escape closed it.
        probe.show();
        ASSERT_TRUE(probe.Active());
        const int editorEscapes = steps().editorEscapes;
        press(c.of(probe), Qt::Key_Escape);
        EXPECT_EQ(probe.Active(), !c.closes);
        EXPECT_EQ(probe.isVisible(), !c.closes);
        EXPECT_EQ(steps().editorEscapes - editorEscapes, c.closes ? 0 : 1) << "the control's own handler";
    }
    // Four of the five rows close the window, and each close unloads it once.
    EXPECT_EQ(steps().unloads, 4);

    // A control added after the window was shown is seen too.
    probe.show();
    auto* late = new QLineEdit(&probe);
    late->show();
    press(late, Qt::Key_Escape);
    EXPECT_FALSE(probe.Active());
}

TEST_F(ChildWindowTest, AnOpenChoiceListKeepsEscape)
{
    Probe probe;
    probe.show();
    probe.choice->setFocus();
    probe.choice->showPopup();
    ASSERT_TRUE(probe.choice->view()->isVisible());
    // The list's own Escape closes the list.
    press(probe.choice->view(), Qt::Key_Escape);
    EXPECT_TRUE(probe.Active());
    // The first Escape closed the list, so it is opened again; the next two keys are meant to
    // arrive while it is open.
    probe.choice->showPopup();
    // One that the box passes on to the window while its list is open.
    press(probe.choice, Qt::Key_Escape);
    EXPECT_TRUE(probe.Active());
    press(&probe, Qt::Key_Escape);
    EXPECT_TRUE(probe.Active());
    probe.choice->hidePopup();
    // Same key, same box, but the list is shut: now the window closes, so it is the open list that
    // holds Escape back.
    press(probe.choice, Qt::Key_Escape);
    EXPECT_FALSE(probe.Active());
}

TEST_F(ChildWindowTest, ActivationRunsOnceAfterTheLoadAndDeactivationOnceAfterIt)
{
    shell::MainFrm& main = mainWindow();
    Probe& probe = childProbe(main);
    // As a child window the probe sits in the subwindow that the area made for it, and activating
    // it goes by that frame.
    auto* frame = qobject_cast<QMdiSubWindow*>(probe.parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(steps().loads, 1);
    EXPECT_EQ(steps().activations, 1) << "opened with the focus";

    // The main window's own activation reaches every child: not the probe's.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&probe, &activate);
    EXPECT_EQ(steps().activations, 1);

    main.ShowForm(FormId::ComFrm, true);
    EXPECT_EQ(steps().deactivations, 1);
    // Activates the frame twice; the second call changes nothing, so the activations go from 1 to
    // 2 and not to 3.
    main.mdiArea()->setActiveSubWindow(frame);
    main.mdiArea()->setActiveSubWindow(frame);
    EXPECT_EQ(steps().activations, 2);

    // Closed: no deactivation after the unload; opened again: loaded and activated anew.
    probe.closeWindow();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(steps().unloads, 1);
    EXPECT_EQ(steps().deactivations, 1);
    main.ShowForm(FormId::OPModeFrm, true);
    EXPECT_EQ(steps().loads, 2);
    EXPECT_EQ(steps().activations, 3);
}

TEST_F(ChildWindowTest, AWindowOfItsOwnIsActivatedByItsWindowEvents)
{
    Probe probe;
    probe.show();
    QEvent activate(QEvent::WindowActivate);
    QEvent deactivate(QEvent::WindowDeactivate);
    // An event that repeats the present state is ignored: on, on, off, off, on gives two
    // activations and one deactivation.
    for (QEvent* e : {&activate, &activate, &deactivate, &deactivate, &activate})
        QApplication::sendEvent(&probe, e);
    EXPECT_EQ(steps().activations, 2);
    EXPECT_EQ(steps().deactivations, 1);
}

TEST_F(ChildWindowTest, LeavingAFieldForAnotherControlRunsItsRule)
{
    Probe probe;
    probe.show();
    struct Case {
        Qt::FocusReason reason;
        int runs;
    };
    const Case cases[] = {
        {Qt::TabFocusReason, 1},
        {Qt::MouseFocusReason, 1},
        {Qt::OtherFocusReason, 1},
        {Qt::ActiveWindowFocusReason, 0},   // another window took the activation
        {Qt::PopupFocusReason, 0},          // a menu opened
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const int before = steps().leaves;
        leave(probe.field, c.reason);
        EXPECT_EQ(steps().leaves - before, c.runs);
    }
    // Enter takes the value as leaving does, and only the field's own.
    const int before = steps().leaves;
    press(probe.field, Qt::Key_Return);
    EXPECT_EQ(steps().leaves - before, 1);
    press(probe.editor, Qt::Key_Return);
    EXPECT_EQ(steps().leaves - before, 1);
    // The window's unloading takes the focus from the field: no leaving.
    probe.close();
    leave(probe.field, Qt::OtherFocusReason);
    EXPECT_EQ(steps().leaves - before, 1);
}

// Entering a field selects its text once the entering is done; a field the
// focus has already left again (one passed on the way to another) keeps no
// selection, which it would show without the focus.
TEST_F(ChildWindowTest, OnlyAFieldThatKeepsTheFocusSelectsItsText)
{
    Probe probe;
    probe.show();
    // hasFocus is true only within the active window, so without this the first row could not
    // pass.
    QApplication::setActiveWindow(&probe);
    probe.field->setText(QStringLiteral("12.5"));
    struct Case {
        const char* what;
        bool passedOn;
        QString selected;
    };
    const Case cases[] = {
        {"the focus stays", false, QStringLiteral("12.5")},
        {"the focus goes on at once", true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the focus elsewhere and lets pending work finish, so that the next setFocus is a
        // real entry with nothing left over from the row before.
        probe.choice->setFocus();
        QCoreApplication::processEvents();
        probe.field->setFocus();
        if (c.passedOn)
            probe.editor->setFocus();
        // The selection is made in a later pass of the event loop. In the second row the focus has
        // gone to the editor by then, so nothing is selected.
        QCoreApplication::processEvents();
        EXPECT_EQ(probe.field->hasFocus(), !c.passedOn);
        EXPECT_EQ(probe.field->selectedText(), c.selected);
    }
}

TEST_F(ChildWindowTest, TheInnermostControlWithAHintSpeaks)
{
    shell::MainFrm& main = mainWindow();
    Probe& probe = childProbe(main);
    shell::StatusPanel* status = main.panel(QStringLiteral("Status"));
    moveOver(probe.inner, {2, 2});
    EXPECT_EQ(status->text(), QStringLiteral("inner hint"));
    // The move the label does not use reaches its frame, which stays silent.
    moveOver(probe.frameBox, probe.inner->geometry().center());
    EXPECT_EQ(status->text(), QStringLiteral("inner hint"));
    // With the frame at 80 by 40 this is (78, 38), clear of the label's 40 by 20, so the frame's
    // own hint shows.
    moveOver(probe.frameBox, {probe.frameBox->width() - 2, probe.frameBox->height() - 2});
    EXPECT_EQ(status->text(), QStringLiteral("outer hint"));
    probe.innerHint.clear();
    moveOver(probe.inner, {2, 2});
    EXPECT_EQ(status->text(), QStringLiteral("outer hint")) << "an empty hint leaves the panel";
}

TEST_F(ChildWindowTest, TheFrameCarriesTheButtonsTheWindowAsksFor)
{
    struct Case {
        shell::ChildWindow::Frame frame;
        bool minimise;
        bool maximise;
    };
    const Case cases[] = {
        {shell::ChildWindow::Frame::Sizeable, true, true},
        {shell::ChildWindow::Frame::FixedDialog, false, false},
        {shell::ChildWindow::Frame::FixedDialogWithMinimise, true, false},
    };
    QMdiArea area;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.frame));
        // The area takes ownership of the subwindow and the probe in it, so the new needs no
        // delete.
        QMdiSubWindow* frame = area.addSubWindow(new Probe(c.frame));
        // Without customising, a frame carries every button.
        const Qt::WindowFlags flags = frame->windowFlags();
        const bool all = !(flags & Qt::CustomizeWindowHint);
        EXPECT_EQ(all || (flags & Qt::WindowMinimizeButtonHint), c.minimise);
        EXPECT_EQ(all || (flags & Qt::WindowMaximizeButtonHint), c.maximise);
    }
}

TEST_F(ChildWindowTest, ClosingTheMainWindowUnloadsTheChildFirst)
{
    shell::MainFrm& main = mainWindow();
    Probe& probe = childProbe(main);
    ASSERT_TRUE(probe.Active());
    ASSERT_TRUE(main.close());
    // The main window's closing must unload the child exactly once, not again when the child
    // itself goes.
    EXPECT_EQ(steps().unloads, 1);
    EXPECT_TRUE(steps().storedBeforeMainUnload) << "the layout is stored before the settings are written";
    EXPECT_FALSE(probe.Active());
}

} // namespace
} // namespace korvane::test
