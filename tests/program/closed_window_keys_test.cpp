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

#include <gtest/gtest.h>

#include <chrono>

namespace korvane::test {
namespace {

using namespace std::chrono_literals;
using startup_tuning::VOKStartupFrm;

enum class Close { EscapeKey, CloseBox };

class ClosedWindowKeysTest : public DrivenAxisTest, public ::testing::WithParamInterface<Close> {
protected:
    // A key typed by the user to `target`; none: to the control that has the
    // focus, else to the main window.
    void typeKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                 const QString& text = {})
    {
        if (target == nullptr)
            target = QApplication::focusWidget();
        if (target == nullptr)
            target = window;
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(target, &release);
        QApplication::processEvents();
    }
    bool inside(const QWidget& w, const QWidget* control) const
    {
        return control != nullptr && (control == &w || w.isAncestorOf(control));
    }
};

TEST_P(ClosedWindowKeysTest, AClosedStartupWindowTakesNoKeys)
{
    VOKStartupFrm& w = axisOnInStartupWindow();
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
        if (GetParam() == Close::EscapeKey)
            typeKey(nullptr, Qt::Key_Escape);
        else
            w.closeWindow();
    }
    // The main window active again after the question.
    window->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages().front().title, QStringLiteral("Close Startup window"));
    ASSERT_FALSE(w.loaded());
    ASSERT_FALSE(w.isVisible());
    EXPECT_FALSE(inside(w, QApplication::focusWidget())) << "the focus left the closed window";
    EXPECT_FALSE(inside(w, window->focusWidget())) << "the main window does not hand it back";
    ASSERT_TRUE(protectionOn()) << "put back at the close";
    chain->settle();
    chain->clearWire();

    // The keys the user types next; under X without a window manager the
    // window system has been seen to hand them to the control that had the
    // focus before the question, so they go there too.
    for (QWidget* target : {static_cast<QWidget*>(nullptr), control}) {
        typeKey(target, Qt::Key_F1, Qt::AltModifier);
        typeKey(target, Qt::Key_D, Qt::NoModifier, QStringLiteral("d"));
        typeKey(target, Qt::Key_T, Qt::NoModifier, QStringLiteral("t"));
        typeKey(target, Qt::Key_V, Qt::NoModifier, QStringLiteral("v"));
        typeKey(target, Qt::Key_O, Qt::NoModifier, QStringLiteral("o"));
    }
    chain->step(300ms);
    chain->settle();

    int fromAdapter = 0;
    for (const WireEntry& e : chain->wire())
        fromAdapter += e.fromAdapter ? 1 : 0;
    EXPECT_EQ(fromAdapter, 0) << "no frame leaves";
    EXPECT_TRUE(protectionOn());
    EXPECT_FALSE(w.OnChk(kBase)->isChecked());
    EXPECT_FALSE(w.LoadLevelProtectionChk(kBase)->isChecked());
}

INSTANTIATE_TEST_SUITE_P(Closes, ClosedWindowKeysTest, ::testing::Values(Close::EscapeKey, Close::CloseBox),
                         [](const auto& info) {
                             return std::string(info.param == Close::EscapeKey ? "EscapeKey" : "CloseBox");
                         });

} // namespace
} // namespace korvane::test
