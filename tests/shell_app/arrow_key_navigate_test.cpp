// Focus movement by Ctrl+arrow (Alt+arrow in grids): the nearest candidate
// wholly on the key's side, ties to the control created first, which
// controls never count, and that the key is consumed.
#include "shell/ui/arrow_key_navigate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

#include <gtest/gtest.h>

using namespace korvane::shell;

namespace {

// The window holds one field at (100, 100), 100 wide and 20 high, so its right edge is at 200 and
// its bottom edge at 120; the positions in the tests are chosen against those edges.
class ArrowKeyNavigateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(600, 400);
        origin = new QLineEdit(&window);
        origin->setGeometry(100, 100, 100, 20);
    }

    // Creates a control as a child of the window, which owns it. The order of the calls matters,
    // as it decides between controls at equal distance.
    template <typename W>
    W* add(int x, int y, int w = 60, int h = 20)
    {
        auto* widget = new W(&window);
        widget->setGeometry(x, y, w, h);
        return widget;
    }

    // Called after the controls are added, so that they become visible with the window. It returns
    // void because a failed ASSERT_EQ leaves the function with a plain return.
    void showAndFocusOrigin()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        origin->setFocus();
        ASSERT_EQ(window.focusWidget(), origin);
    }

    QWidget window;
    QLineEdit* origin = nullptr;
};

} // namespace

TEST_F(ArrowKeyNavigateTest, EqualDistanceGoesToTheControlCreatedFirst)
{
    // The origin's middle is at y 110 and these two have theirs at 70 and 150: 40 away each, in
    // the same column.
    auto* first = add<QPushButton>(260, 60);    // above-right
    auto* second = add<QPushButton>(260, 140);  // below-right, same distance
    showAndFocusOrigin();
    int shift = kCtrlMask;
    int key = kKeyRight;
    // Shift and key are passed by reference; setting both to 0 is how the function tells its
    // caller that the key was used up.
    ArrowKeyNavigate(&window, shift, key, kCtrlMask);
    EXPECT_EQ(window.focusWidget(), first);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(shift, 0);
    (void)second;
}

TEST_F(ArrowKeyNavigateTest, OtherModifiersOrKeysAreLeftAlone)
{
    add<QPushButton>(260, 100);
    showAndFocusOrigin();
    // The modifiers have to equal the mask, not just contain it: Ctrl+Shift is not taken for Ctrl.
    int shift = kCtrlMask | kShiftMask;
    int key = kKeyRight;
    ArrowKeyNavigate(&window, shift, key, kCtrlMask);
    EXPECT_EQ(window.focusWidget(), origin);
    EXPECT_EQ(key, kKeyRight);
    EXPECT_EQ(shift, kCtrlMask | kShiftMask);

    shift = kCtrlMask;
    key = 65;
    ArrowKeyNavigate(&window, shift, key, kCtrlMask);
    EXPECT_EQ(key, 65);
    EXPECT_EQ(window.focusWidget(), origin);
}

TEST_F(ArrowKeyNavigateTest, NoCandidateKeepsTheFocusButConsumesTheKey)
{
    add<QPushButton>(100, 20);   // only above
    showAndFocusOrigin();
    int shift = kCtrlMask;
    int key = kKeyDown;
    ArrowKeyNavigate(&window, shift, key, kCtrlMask);
    EXPECT_EQ(window.focusWidget(), origin);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(shift, 0);
}

TEST_F(ArrowKeyNavigateTest, SkipsDisabledNoTabStopInvisibleAndLabels)
{
    auto* disabled = add<QPushButton>(100, 130);
    disabled->setEnabled(false);
    auto* noTabStop = add<QPushButton>(100, 130);
    noTabStop->setFocusPolicy(Qt::ClickFocus);
    auto* hidden = add<QPushButton>(100, 130);
    hidden->hide();
    add<QLabel>(100, 130);
    auto* touching = add<QPushButton>(100, 300);
    // The origin ends at 100 + 20 = 120, just where this one starts; a shared edge still counts as
    // lying below.
    auto* nearest = add<QLineEdit>(100, 120);   // top edge on the origin's bottom edge
    showAndFocusOrigin();
    hidden->hide();
    int shift = kCtrlMask;
    int key = kKeyDown;
    ArrowKeyNavigate(&window, shift, key, kCtrlMask);
    EXPECT_EQ(window.focusWidget(), nearest);
    (void)touching;
}

TEST_F(ArrowKeyNavigateTest, ExplicitTargetWins)
{
    add<QPushButton>(100, 20);
    // Lies below the origin although the key is Up, and another button stands right above; a
    // target handed in replaces the search.
    auto* target = add<QPushButton>(400, 300);
    showAndFocusOrigin();
    int shift = kCtrlMask;
    int key = kKeyUp;
    ArrowKeyNavigate(&window, shift, key, kCtrlMask, nullptr, nullptr, target, nullptr);
    EXPECT_EQ(window.focusWidget(), target);
}

TEST(ArrowKeyNavigateChildWindow, MovesTheFocusInsideAWindowOfTheClientArea)
{
    // A child window of the main window is no window of its own: its
    // controls' window is the main window.
    QMdiArea area;
    area.resize(700, 500);
    auto* form = new QWidget;
    form->resize(400, 200);
    auto* left = new QLineEdit(form);
    left->setGeometry(10, 10, 100, 20);
    auto* right = new QPushButton(form);
    right->setGeometry(200, 10, 60, 20);
    // In plain coordinates it lies between left and right, and so nearer, but the search starts at
    // the form and must not reach it.
    auto* beside = new QPushButton(&area);   // not part of the child window
    beside->setGeometry(150, 5, 40, 20);
    QMdiSubWindow* frame = area.addSubWindow(form);
    area.show();
    frame->show();
    QApplication::setActiveWindow(&area);
    left->setFocus();
    ASSERT_EQ(form->focusWidget(), left);
    int shift = kCtrlMask;
    int key = kKeyRight;
    ArrowKeyNavigate(form, shift, key, kCtrlMask);
    EXPECT_EQ(form->focusWidget(), right);
    EXPECT_EQ(key, 0);
}

TEST_F(ArrowKeyNavigateTest, InstalledNavigatorUsesCtrlAndAltInGrids)
{
    // Both buttons lie to the right of the field and of the grid. From the field this one, at the
    // same height, is nearest; from the grid it is gridRight.
    auto* right = add<QPushButton>(260, 100);
    auto* grid = add<QTableWidget>(100, 200, 150, 100);
    grid->setRowCount(3);
    grid->setColumnCount(3);
    auto* gridRight = add<QPushButton>(300, 230);
    ArrowKeyNavigator::install(&window);
    showAndFocusOrigin();

    QKeyEvent ctrlRight(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
    QApplication::sendEvent(origin, &ctrlRight);
    EXPECT_EQ(window.focusWidget(), right);

    grid->setFocus();
    QKeyEvent ctrlRightInGrid(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
    QApplication::sendEvent(grid, &ctrlRightInGrid);
    EXPECT_EQ(window.focusWidget(), grid);   // left to the grid
    QKeyEvent altRight(QEvent::KeyPress, Qt::Key_Right, Qt::AltModifier);
    QApplication::sendEvent(grid, &altRight);
    EXPECT_EQ(window.focusWidget(), gridRight);
}

TEST(TextBoxEnterSelect, EnterRunsTheValidationAndSelectsTheText)
{
    QWidget window;
    auto* box = new QLineEdit("0.005", &window);
    // A second field, so that the focus has somewhere else to go; it must still be on the first
    // one after Enter.
    new QLineEdit(&window);
    int validations = 0;
    QObject::connect(box, &QLineEdit::editingFinished, [&] { ++validations; });
    window.show();
    QApplication::setActiveWindow(&window);
    box->setFocus();

    // Enter (13) runs the validation and is consumed by setting the code to 0. A call with code 0
    // then selects the whole text, while a character such as 'a' passes through and selects
    // nothing.
    int code = 13;
    TextBoxEnterSelect(box, code);
    EXPECT_EQ(code, 0);
    EXPECT_GE(validations, 1);
    EXPECT_EQ(window.focusWidget(), box);

    box->deselect();
    code = 0;
    TextBoxEnterSelect(box, code);
    EXPECT_EQ(box->selectedText(), "0.005");

    box->deselect();
    code = 'a';
    TextBoxEnterSelect(box, code);
    EXPECT_EQ(code, 'a');
    EXPECT_TRUE(box->selectedText().isEmpty());
}
