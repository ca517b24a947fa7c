// The helpers every subsystem window uses: the main window's services, the
// named push button and setting a control's value with its handler run.
#include "shell_fixture.h"

#include "shell/core/poll_pause.h"
#include "shell/ui/named_button.h"
#include "shell/ui/normal_size.h"
#include "shell/ui/set_and_run.h"
#include "shell/ui/window_services.h"
#include "shell/windows/status_panel.h"

#include <QCheckBox>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <stdexcept>
#include <vector>

namespace korvane::test {
namespace {

class WindowHelpersTest : public ShellTest {};

// The services pointer follows the main window's life: null before it, the window itself while it
// exists, and null again after destroyInstance, so no caller is left with a pointer to a destroyed
// window.
TEST_F(WindowHelpersTest, MainWindowProvidesTheServicesWhileItExists)
{
    // Without a main window the shorthands have nowhere to go and do nothing.
    ASSERT_EQ(shell::windowServices(), nullptr);
    shell::SetStatusText(QStringLiteral("lost"));
    shell::ShowBaudrate();

    shell::MainFrm& main = mainWindow();
    ASSERT_EQ(shell::windowServices(), &main);
    EXPECT_EQ(shell::windowServices()->mdiArea(), main.mdiArea());

    shell::SetStatusText(QStringLiteral("Search finished"));
    EXPECT_EQ(main.panel(QStringLiteral("Status"))->text(), QStringLiteral("Search finished"));

    comm::commState().ComFrm.Baudrate = 125;
    comm::commState().ComFrm.Port = 2;
    shell::ShowBaudrate();
    const QString fromState = main.panel(QStringLiteral("Baudrate"))->text();
    EXPECT_TRUE(fromState.contains(QStringLiteral("125"))) << fromState;
    // Ports count from 0 in the state and from 1 in the panel, so port 2 has to appear as 3. The
    // digit does not occur in 125, so the baud rate cannot satisfy this check by accident.
    EXPECT_TRUE(fromState.contains(QStringLiteral("3"))) << fromState;
    // This text goes straight to the panel, whatever rate and port the comm state holds.
    shell::windowServices()->SetBaudrateText(QStringLiteral("20 kBaud on LPT1"));
    EXPECT_EQ(main.panel(QStringLiteral("Baudrate"))->text(), QStringLiteral("20 kBaud on LPT1"));

    shell::MainFrm::destroyInstance();
    EXPECT_EQ(shell::windowServices(), nullptr);
}

TEST_F(WindowHelpersTest, NamedButtonCarriesNameTipAndDefaultKind)
{
    struct Case {
        shell::ButtonKind kind;
        bool autoDefault;
        bool isDefault;
    };
    // A default button is expected to be auto-default too; the other two kinds differ in that flag
    // alone.
    const Case cases[] = {
        {shell::ButtonKind::AutoDefault, true, false},
        {shell::ButtonKind::NotAutoDefault, false, false},
        {shell::ButtonKind::Default, true, true},
    };
    QDialog dialog;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        QPushButton* b = shell::namedButton(&dialog, QStringLiteral("OkBtn"), QStringLiteral("&Ok"),
                                            QStringLiteral("Accept"), c.kind);
        EXPECT_EQ(b->parent(), &dialog);
        EXPECT_EQ(b->objectName(), QStringLiteral("OkBtn"));
        EXPECT_EQ(b->text(), QStringLiteral("&Ok"));
        EXPECT_EQ(b->toolTip(), QStringLiteral("Accept"));
        EXPECT_EQ(b->autoDefault(), c.autoDefault);
        EXPECT_EQ(b->isDefault(), c.isDefault);
        // The dialog would keep each button as its child until the end; deleting it keeps one
        // case's default button from affecting the next.
        delete b;
    }
    QPushButton* plain = shell::namedButton(&dialog, QStringLiteral("AbortBtn"), QStringLiteral("&Abort"));
    EXPECT_TRUE(plain->toolTip().isEmpty());
    // Qt makes a push button inside a QDialog auto-default by itself, so the helper has to switch
    // this off when no kind is given.
    EXPECT_FALSE(plain->autoDefault());
}

// The handler runs once per setting, with the value the control took, whether
// or not the value changed, and the control's own signal stays quiet.
TEST_F(WindowHelpersTest, SettingAValueRunsTheHandlerExactlyOnce)
{
    // Filling the empty box already selects its first entry. That happens before the signal is
    // connected, so it does not count in signalled.
    QComboBox box;
    box.addItems({QStringLiteral("125 k"), QStringLiteral("250 k"), QStringLiteral("500 k")});
    int signalled = 0;
    QObject::connect(&box, &QComboBox::currentIndexChanged, [&] { ++signalled; });
    std::vector<int> seen;
    // The repeated 2 shows that an unchanged value still runs the handler, and 7 lies past the
    // last index, 2.
    for (int index : {2, 2, 0, 7}) {
        shell::setValueAndRun(box, index, [&](int taken) { seen.push_back(taken); });
    }
    // An index past the end leaves the box without a choice, as the control does.
    EXPECT_EQ(seen, (std::vector<int>{2, 2, 0, -1}));
    // The index did change, from 0 to 2, back to 0 and on to -1, so a count of zero means the
    // signal was held back rather than not due.
    EXPECT_EQ(signalled, 0);

    QLineEdit field;
    std::vector<QString> texts;
    shell::setValueAndRun(field, QStringLiteral("12"), [&](const QString& t) { texts.push_back(t); });
    shell::setValueAndRun(field, QStringLiteral("12"), [&](const QString& t) { texts.push_back(t); });
    EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("12"), QStringLiteral("12")}));

    QCheckBox check;
    std::vector<bool> states;
    for (bool on : {true, true, false})
        shell::setValueAndRun(check, on, [&](bool c) { states.push_back(c); });
    EXPECT_EQ(states, (std::vector<bool>{true, true, false}));

    // The handler is given what the control holds afterwards, not what was asked for.
    QSpinBox spin;
    spin.setRange(1, 127);
    std::vector<int> values;
    for (int v : {5, 500, 0})
        shell::setValueAndRun(spin, v, [&](int taken) { values.push_back(taken); });
    EXPECT_EQ(values, (std::vector<int>{5, 127, 1}));   // clamped to the range
}

// The pause holds the poll and the main window's display timer off and gives
// both back on every way out, the poll flag as each kind of pause says.
TEST_F(WindowHelpersTest, PollPauseRestoresPollAndTimerOnEveryWayOut)
{
    using Flag = shell::PollPause::PollFlag;
    struct Case {
        Flag flag;
        bool pollBefore;
        bool pollDuring;
        bool pollAfter;
    };
    // Restored puts back the earlier flag, OnAfterwards ends with polling on even if it was off,
    // and Untouched leaves the flag alone throughout. The display timer is stopped in all three.
    const Case cases[] = {
        {Flag::Restored, true, false, true},      {Flag::Restored, false, false, false},
        {Flag::OnAfterwards, false, false, true}, {Flag::OnAfterwards, true, false, true},
        {Flag::Untouched, true, true, true},      {Flag::Untouched, false, false, false},
    };
    shell::MainFrm& main = mainWindow();
    // Six cases, each left once normally and once by an exception. The timer check at the start of
    // a pass also proves that the pass before gave the timer back.
    for (const Case& c : cases) {
        for (bool throws : {false, true}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(c.flag) << " poll " << c.pollBefore
                                            << (throws ? " left by an exception" : ""));
            shell::shared().PollEnabled = c.pollBefore;
            ASSERT_TRUE(main.MainTimer().isActive());
            try {
                const shell::PollPause pause(c.flag);
                EXPECT_EQ(shell::shared().PollEnabled, c.pollDuring);
                EXPECT_FALSE(main.MainTimer().isActive());
                // Unwinding destroys the pause before the catch block is entered, so both ways out
                // reach the same checks below.
                if (throws)
                    throw std::runtime_error("transfer failed");
            } catch (const std::runtime_error&) {
            }
            EXPECT_EQ(shell::shared().PollEnabled, c.pollAfter);
            EXPECT_TRUE(main.MainTimer().isActive());
        }
    }
    // Without a main window only the poll flag is paused.
    shell::MainFrm::destroyInstance();
    shell::shared().PollEnabled = true;
    {
        const shell::PollPause pause;
        EXPECT_FALSE(shell::shared().PollEnabled);
    }
    EXPECT_TRUE(shell::shared().PollEnabled);
}

// RestoreNormalSize has to bring a minimised or maximised window back to 420 by 260, and must not
// resize one that is already normal, whether it is active or not.
TEST_F(WindowHelpersTest, RestoringAWindowKeepsTheSizeOfOneAlreadyAtNormalSize)
{
    enum class Start { ActiveChild, InactiveChild, MinimisedChild, MaximisedChild, MaximisedWindow };
    const std::pair<Start, const char*> cases[] = {
        {Start::ActiveChild, "child window at normal size, active"},
        {Start::InactiveChild, "child window at normal size, another one active"},
        {Start::MinimisedChild, "minimised child window"},
        {Start::MaximisedChild, "maximised child window"},
        {Start::MaximisedWindow, "maximised window of its own"},
    };
    shell::MainFrm& main = mainWindow();
    QMdiArea* area = main.mdiArea();
    const QSize normal(420, 260);
    for (const auto& [start, name] : cases) {
        SCOPED_TRACE(name);
        QWidget* frame = nullptr;
        if (start == Start::MaximisedWindow) {
            // With the window flag it is a top-level window despite its parent, so it never joins
            // the MDI area's list and needs its own delete below.
            frame = new QWidget(&main, Qt::Window | Qt::Tool);
            frame->resize(normal);
            frame->show();
            frame->showMaximized();
        } else {
            frame = area->addSubWindow(new QWidget);
            // Sized before any change of state, since this is the size a later restore goes back
            // to.
            frame->resize(normal);
            frame->show();
            // The second child gives the inactive case something else to activate.
            QMdiSubWindow* other = area->addSubWindow(new QWidget);
            other->show();
            // The cast holds because addSubWindow returned this frame as a QMdiSubWindow.
            area->setActiveSubWindow(start == Start::InactiveChild ? other : static_cast<QMdiSubWindow*>(frame));
            if (start == Start::MinimisedChild)
                frame->showMinimized();
            if (start == Start::MaximisedChild)
                frame->showMaximized();
        }
        shell::RestoreNormalSize(*frame);
        EXPECT_FALSE(frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
        EXPECT_EQ(frame->size(), normal);
        // subWindowList() returns a list of its own, so deleting children while walking it is
        // fine. The area is empty again for the next case.
        for (QMdiSubWindow* sub : area->subWindowList())
            delete sub;
        if (start == Start::MaximisedWindow)
            delete frame;
    }
}

} // namespace
} // namespace korvane::test
