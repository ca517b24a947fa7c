// The run-time error dialog: nothing without an error, the caption and labels
// from the error, the cut-off solution part, and the choice each way of
// closing returns.
#include "shell/ui/scripted_ui.h"
#include "shell/ui/twips.h"
#include "shell/windows/global_error_dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace korvane::shell;

namespace {

// The dialog is one instance for the whole process and remembers the last choice. Resetting it
// before each test keeps the order of the tests from changing what Escape returns.
class GlobalErrorDialogTest : public ::testing::Test {
protected:
    void SetUp() override { GlobalErrFrm::instance().resetChoice(); }
    GlobalErrFrm& dialog = GlobalErrFrm::instance();
    ScriptedUi script;
    const RuntimeError error{13, QStringLiteral("Type mismatch"), QStringLiteral("Korvane")};
};

// Finds a button by its object name. Index 0 is try again, 1 is resume next and 2 is exit program,
// as the results below show.
void clickButton(QDialog& d, int index)
{
    d.findChild<QPushButton*>(QStringLiteral("Button(%1)").arg(index))->click();
}

} // namespace

TEST_F(GlobalErrorDialogTest, WithoutPendingErrorShowsNothing)
{
    // A default error counts as no error, and a solution text alone does not bring up the dialog.
    EXPECT_EQ(dialog.ErrorHandler(RuntimeError{}, "hint"), kNoErrorPending);
    EXPECT_TRUE(script.interactions().empty());
}

TEST_F(GlobalErrorDialogTest, ShowsTheErrorAndCutsOffAnEmptySolution)
{
    int heightWith = 0;
    int heightWithout = 0;
    // Answers are used in the order they are queued: this one serves the first ErrorHandler call
    // and the next one the call without a solution. The heights are taken while each dialog is
    // open.
    script.answerDialog([&](QDialog& d) {
        heightWith = d.height();
        EXPECT_EQ(d.windowTitle(), "Korvane error");
        EXPECT_EQ(d.findChild<QLabel*>("NumberLbl")->text(), "13");
        // The description is shown with a tab appended, which the comparison has to include.
        EXPECT_EQ(d.findChild<QPlainTextEdit*>("DescriptionTxt")->toPlainText(), "Type mismatch\t");
        EXPECT_EQ(d.findChild<QPlainTextEdit*>("SolutionTxt")->toPlainText(), "Restart");
        EXPECT_TRUE(d.findChild<QWidget*>("Frame(1)")->isVisible());
        clickButton(d, 1);
    });
    script.answerDialog([&](QDialog& d) {
        heightWithout = d.height();
        EXPECT_FALSE(d.findChild<QWidget*>("Frame(1)")->isVisible());
        clickButton(d, 2);
    });
    EXPECT_EQ(dialog.ErrorHandler(error, "Restart"), kResumeNext);
    EXPECT_EQ(dialog.ErrorHandler(error), kExitProgram);
    // The dialog shrinks by the part it cuts off. At 96 dots per inch 1515 twips are 1515 / 15 =
    // 101 pixels.
    EXPECT_EQ(heightWith - heightWithout, twipsToPixels(1515));
    EXPECT_EQ(dialog.number, 13);
    EXPECT_EQ(dialog.source, "Korvane");
    // The second call had no solution, so the text of the first must not linger in the dialog.
    EXPECT_TRUE(dialog.solution.isEmpty());
}

TEST_F(GlobalErrorDialogTest, EscapeReturnsThePreviousChoice)
{
    script.answerDialog([](QDialog& d) { d.reject(); });
    EXPECT_EQ(dialog.ErrorHandler(error), kTryAgain);   // first error of the run

    // Resume next is chosen first because it differs from the choice after a reset; the Escape
    // below then proves that the choice was remembered.
    script.answerDialog([](QDialog& d) { clickButton(d, 1); });
    EXPECT_EQ(dialog.ErrorHandler(error), kResumeNext);

    script.answerDialog([](QDialog& d) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&d, &escape);
    });
    EXPECT_EQ(dialog.ErrorHandler(error), kResumeNext);
}

TEST_F(GlobalErrorDialogTest, EnterChoosesTryAgain)
{
    // Exit program is chosen first, so that try again afterwards must come from the Enter key and
    // not from the remembered choice.
    script.answerDialog([](QDialog& d) { clickButton(d, 2); });
    EXPECT_EQ(dialog.ErrorHandler(error), kExitProgram);
    script.answerDialog([](QDialog& d) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&d, &enter);
    });
    EXPECT_EQ(dialog.ErrorHandler(error), kTryAgain);
}

// Whatever the font, the labels show their whole text, a three-line
// description shows without scrolling, and no control overlaps another or
// leaves the dialog.
TEST_F(GlobalErrorDialogTest, EveryTextFitsItsControl)
{
    // The largest 32 bit number has ten digits and so puts the number label to a hard test.
    const RuntimeError threeLines{2147483647, QStringLiteral("First line\nSecond line\nThird line"),
                                  QStringLiteral("Korvane")};
    for (const QString& solution : {QStringLiteral("Restart"), QString()}) {
        script.answerDialog([&](QDialog& d) {
            SCOPED_TRACE(solution.isEmpty() ? "without solution" : "with solution");
            for (QLabel* label : d.findChildren<QLabel*>()) {
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
                EXPECT_GE(label->height(), label->sizeHint().height()) << label->text().toStdString();
            }
            auto* description = d.findChild<QPlainTextEdit*>("DescriptionTxt");
            // A scroll bar whose maximum is 0 has nothing to scroll to.
            EXPECT_EQ(description->verticalScrollBar()->maximum(), 0) << "three lines fit";

            QList<QWidget*> controls;
            // The search goes through all levels and would also return frames, viewports and
            // scroll bars, which overlap their own content by design. Only visible labels, buttons
            // and text boxes are compared.
            for (QWidget* w : d.findChildren<QWidget*>())
                if (w->isVisible() && (qobject_cast<QLabel*>(w) || qobject_cast<QPushButton*>(w)
                                       || qobject_cast<QPlainTextEdit*>(w)))
                    controls << w;
            // A control inside a frame has a position relative to that frame, so all rectangles
            // are mapped to the dialog before they are compared.
            auto inDialog = [&d](QWidget* w) { return QRect(w->mapTo(&d, QPoint(0, 0)), w->size()); };
            for (QWidget* w : controls) {
                EXPECT_TRUE(d.rect().contains(inDialog(w))) << w->objectName().toStdString();
                for (QWidget* other : controls) {
                    if (other != w) {
                        EXPECT_FALSE(inDialog(w).intersects(inDialog(other)))
                            << w->objectName().toStdString() << " / " << other->objectName().toStdString();
                    }
                }
            }
            clickButton(d, 0);
        });
        EXPECT_EQ(dialog.ErrorHandler(threeLines, solution), kTryAgain);
    }
}
