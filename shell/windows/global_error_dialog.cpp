/*
 * Shows a runtime error with its number, its description and, if given, a solution, and reports
 * which button was chosen. ErrorHandler copies the pending error into members, Form_Load carries
 * them into the widgets, the UI service runs the dialog, and choose records the answer. The
 * constructor lays everything out once from the design's twips and enlarges what the font needs.
 * That extra height stays in grownBy_ and is added whenever Form_Load sets the window's height.
 */
#include "shell/windows/global_error_dialog.h"

#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/twips.h"
#include "shell/ui/ui_service.h"
#include "shell/ui/named_button.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtMath>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace korvane::shell {

namespace {

// Full height in twips, solution frame included: 3705 gives 247 pixels. Without the frame, 3705 -
// 1515 = 2190 gives 146.
constexpr int kDialogHeight = 3705;
constexpr int kSolutionFrameHeight = 1515;

// Uses the conversion that ignores the font, so text that needs more room has to be measured
// separately.
QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

// The design's sizes fit a small system font. A caption label grows to its
// text, so a larger font shows it whole.
void placeLabel(QLabel* label, const QRect& design)
{
    const QSize text = label->sizeHint();
    label->setGeometry(QRect(design.topLeft(), design.size().expandedTo(text)));
}

// Height of a text box that shows `lines` lines of its font without scrolling.
int textBoxHeight(const QPlainTextEdit* box, int lines)
{
    // Frame and document margin count at top and bottom. With a frame of 1, a margin of 4 and
    // lines of 13 pixels, three lines need 3 * 13 + 10 + 1 = 50.
    const int margins = 2 * (box->frameWidth() + qCeil(box->document()->documentMargin()));
    return lines * box->fontMetrics().lineSpacing() + margins + 1;
}

} // namespace

// Created at the first call and never deleted, so no widget is destroyed during static
// destruction, when the application object may be gone.
GlobalErrFrm& GlobalErrFrm::instance()
{
    static GlobalErrFrm* dialog = new GlobalErrFrm;
    return *dialog;
}

GlobalErrFrm::GlobalErrFrm()
{
    setObjectName(QStringLiteral("GlobalErrFrm"));
    setWindowTitle(QStringLiteral("Error"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedWidth(twipsToPixels(5595));

    auto* frame0 = new QGroupBox(QStringLiteral("Description"), this);
    frame0->setObjectName(QStringLiteral("Frame(0)"));
    frame0->setGeometry(twipsRect(0, 0, 5595, 1815));
    auto* caption0 = new QLabel(QStringLiteral("Error description"), frame0);
    caption0->setObjectName(QStringLiteral("CaptionLbl(0)"));
    placeLabel(caption0, twipsRect(120, 300, 1335, 195));
    auto* caption1 = new QLabel(QStringLiteral("Error number"), frame0);
    caption1->setObjectName(QStringLiteral("CaptionLbl(1)"));
    placeLabel(caption1, twipsRect(3180, 300, 1215, 195));
    // placeLabel measures the text the label holds at that moment, so the label starts with the
    // longest value and is cleared once its geometry is set.
    numberLabel_ = new QLabel(QString::number(std::numeric_limits<std::int32_t>::min()), frame0);
    numberLabel_->setObjectName(QStringLiteral("NumberLbl"));
    placeLabel(numberLabel_, twipsRect(4440, 300, 1035, 255));
    numberLabel_->clear();
    // Sized for the longest number; when that reaches past the text box's
    // right edge, the number and its caption move left.
    const int rightEdge = twipsToPixels(120 + 5355);
    if (numberLabel_->geometry().right() > rightEdge)
        numberLabel_->move(rightEdge - numberLabel_->width(), numberLabel_->y());
    const int gap = caption1->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    // Has to follow the number's own move, because the caption is placed against the number's
    // final left edge.
    if (caption1->geometry().right() + gap >= numberLabel_->x())
        caption1->move(numberLabel_->x() - gap - caption1->width(), caption1->y());
    descriptionBox_ = new QPlainTextEdit(QStringLiteral("Description"), frame0);
    descriptionBox_->setObjectName(QStringLiteral("DescriptionTxt"));
    descriptionBox_->setReadOnly(true);
    // The box shows three lines, as in the design; what it grows by moves
    // everything below it down.
    const QRect design = twipsRect(120, 600, 5355, 615);
    // QRect::bottom() is the last row inside the rectangle, so the first free row is one further
    // down.
    const int captionsBottom = std::max({caption0->geometry().bottom(), caption1->geometry().bottom(),
                                         numberLabel_->geometry().bottom()});
    const QRect description(design.left(), std::max(design.top(), captionsBottom + 1), design.width(),
                            std::max(design.height(), textBoxHeight(descriptionBox_, 3)));
    descriptionBox_->setGeometry(description);
    // In pixels. The design box has top 40 and height 41, so its bottom is 80; a box of 50 at the
    // same top ends at 89, and grownBy_ is 9.
    grownBy_ = description.bottom() - design.bottom();
    frame0->setGeometry(twipsRect(0, 0, 5595, 1815).adjusted(0, 0, 0, grownBy_));

    const char* captions[] = {"Try again", "Resume next", "Exit program"};
    const int lefts[] = {120, 1920, 3720};
    for (int i = 0; i < 3; ++i) {
        QPushButton* button = namedButton(frame0, QStringLiteral("Button(%1)").arg(i), QString::fromLatin1(captions[i]));
        button->setGeometry(twipsRect(lefts[i], 1260, 1755, 435).translated(0, grownBy_));
        if (i == 0)
            button->setDefault(true);
        // The index is captured by value because the loop variable is gone when a click arrives.
        // It becomes ErrorHandler's result, so the order of the captions matters to callers.
        connect(button, &QPushButton::clicked, this, [this, i] { choose(i); });
    }

    solutionFrame_ = new QGroupBox(QStringLiteral("Solution"), this);
    solutionFrame_->setObjectName(QStringLiteral("Frame(1)"));
    solutionFrame_->setGeometry(twipsRect(0, 1860, 5595, kSolutionFrameHeight).translated(0, grownBy_));
    solutionBox_ = new QPlainTextEdit(QStringLiteral("Solution\n"), solutionFrame_);
    solutionBox_->setObjectName(QStringLiteral("SolutionTxt"));
    solutionBox_->setReadOnly(true);
    solutionBox_->setGeometry(twipsRect(120, 300, 5355, 1095));

    ArrowKeyNavigator::install(this);
}

int GlobalErrFrm::ErrorHandler(const RuntimeError& pending, const QString& solutionText)
{
    // Number 0 stands for no error: the members stay as they are and no window appears.
    if (pending.number == 0)
        return kNoErrorPending;
    number = pending.number;
    description = pending.description;
    source = pending.source;
    solution = solutionText;
    // Reads the members set above, so it must run after them and before the dialog is shown.
    Form_Load();
    ui().execDialog(*this);
    return choice_;
}

void GlobalErrFrm::Form_Load()
{
    const bool withSolution = !solution.isEmpty();
    // grownBy_ is already in pixels and is therefore added after the conversion.
    setFixedHeight(twipsToPixels(withSolution ? kDialogHeight : kDialogHeight - kSolutionFrameHeight) + grownBy_);
    solutionFrame_->setVisible(withSolution);
    setWindowTitle(source + QStringLiteral(" error"));
    numberLabel_->setText(QString::number(number));
    descriptionBox_->setPlainText(description + QLatin1Char('\t'));
    solutionBox_->setPlainText(solution);
    // The same dialog is shown again for later errors; without this, the focus could remain on the
    // button used last time.
    findChild<QPushButton*>(QStringLiteral("Button(0)"))->setFocus();
}

void GlobalErrFrm::choose(int choice)
{
    // Stored before done() ends the dialog, since ErrorHandler returns choice_ and ignores the
    // dialog's result code, which cannot tell "Resume next" from "Exit program".
    choice_ = choice;
    done(choice == kTryAgain ? Accepted : Rejected);
}

} // namespace korvane::shell
