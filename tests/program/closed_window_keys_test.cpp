// A start-up window closed through its "Close Startup window" question, in
// the composed program over the simulated module: the focus leaves the
// window with its unload, so the keys the user types next never reach its
// controls; not a frame leaves, the protection stays on, (O)n stays released.
#include "driven_axis_fixture.h"

#include "startup_tuning/windows/startup_window.h"
#include "support/ui_meanwhile.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>

namespace korvane::test {
namespace {

using namespace std::chrono_literals;
using startup_tuning::VOKStartupFrm;

enum class Close { EscapeKey, CloseBox };

struct CloseCase {
    Close close;
    bool comWindowOpen;   // the communication window open beside the start-up window
};

class ClosedWindowKeysTest : public DrivenAxisTest, public ::testing::WithParamInterface<CloseCase> {
protected:
    bool inside(const QWidget& w, const QWidget* control) const
    {
        return control != nullptr && (control == &w || w.isAncestorOf(control));
    }
    int framesFromAdapter()
    {
        chain->settle();
        int count = 0;
        for (const WireEntry& e : chain->wire())
            count += e.fromAdapter ? 1 : 0;
        chain->clearWire();
        return count;
    }
};

TEST_P(ClosedWindowKeysTest, AClosedStartupWindowTakesNoKeys)
{
    const CloseCase c = GetParam();
    VOKStartupFrm& w = axisOnInStartupWindow();
    QWidget* com = nullptr;
    if (c.comWindowOpen) {
        window->menuEntry(shell::MenuCommunication)->trigger();
        QApplication::processEvents();
        com = window->form(shell::FormId::VOKComFrm)->widget();
    }
    window->activateWindow();
    QApplication::processEvents();
    QWidget* control = w.OnChk(kBase);
    control->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), control) << "the focus on one of the window's controls";

    ui.clear();
    ui.answerMessage(shell::MsgResult::Ok);
    {
        // The question is a window of its own: it takes the focus while it is open.
        UiMeanwhile question(ui, UiMeanwhile::While::MessageBox, [] {
            QWidget box;
            box.show();
            box.activateWindow();
            box.setFocus(Qt::ActiveWindowFocusReason);
            QApplication::processEvents();
        });
        if (c.close == Close::EscapeKey)
            typeKey(nullptr, Qt::Key_Escape);
        else
            w.closeWindow();
    }
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages().front().title, QStringLiteral("Close Startup window"));
    ASSERT_FALSE(w.loaded());
    ASSERT_FALSE(w.isVisible());
    // No window is active once the question has gone, until the window
    // system activates the main window again (under X with no window manager
    // that may never come): a key it hands to the main window meanwhile goes
    // to the control the main window keeps as its focus.
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    EXPECT_FALSE(inside(w, qobject_cast<QWidget*>(window->windowHandle()->focusObject())))
        << "the main window keeps no control of the closed window";
    if (com != nullptr)
        EXPECT_TRUE(inside(*com, window->focusWidget())) << "the next child window shown keeps it";
    ASSERT_TRUE(protectionOn()) << "put back at the close";
    framesFromAdapter();

    // The keys the user types next: through the main window before it is
    // active again, to the focus once it is, and to the control that had the
    // focus before the question, where a window system has been seen to
    // hand them.
    const auto typeAll = [&](QObject* target) {
        typeKey(target, Qt::Key_F1, Qt::AltModifier);
        typeKey(target, Qt::Key_D, Qt::NoModifier, QStringLiteral("d"));
        typeKey(target, Qt::Key_T, Qt::NoModifier, QStringLiteral("t"));
        typeKey(target, Qt::Key_V, Qt::NoModifier, QStringLiteral("v"));
        typeKey(target, Qt::Key_O, Qt::NoModifier, QStringLiteral("o"));
    };
    typeAll(window->windowHandle());
    chain->step(300ms);
    EXPECT_EQ(framesFromAdapter(), 0) << "no frame leaves for the keys the main window took";

    // The activation may refresh the window that takes the focus; only the
    // keys typed after it count.
    window->activateWindow();
    QApplication::processEvents();
    EXPECT_FALSE(inside(w, QApplication::focusWidget())) << "the focus left the closed window";
    EXPECT_FALSE(inside(w, window->focusWidget())) << "the main window does not hand it back";
    framesFromAdapter();
    for (QObject* target : {static_cast<QObject*>(nullptr), static_cast<QObject*>(control)})
        typeAll(target);
    chain->step(300ms);
    EXPECT_EQ(framesFromAdapter(), 0) << "no frame leaves";
    EXPECT_TRUE(protectionOn());
    EXPECT_FALSE(w.OnChk(kBase)->isChecked());
    EXPECT_FALSE(w.LoadLevelProtectionChk(kBase)->isChecked());
}

INSTANTIATE_TEST_SUITE_P(Closes, ClosedWindowKeysTest,
                         ::testing::Values(CloseCase{Close::EscapeKey, false}, CloseCase{Close::CloseBox, false},
                                           CloseCase{Close::EscapeKey, true}, CloseCase{Close::CloseBox, true}),
                         [](const auto& info) {
                             return std::string(info.param.close == Close::EscapeKey ? "EscapeKey" : "CloseBox")
                                  + (info.param.comWindowOpen ? "WithTheCommunicationWindowOpen" : "");
                         });

} // namespace
} // namespace korvane::test
