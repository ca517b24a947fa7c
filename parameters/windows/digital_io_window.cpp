/*
 * Gives the digital input and output windows their common drawing, refresh and write path. Design
 * positions in twips become pixels through length(), x() and y(), which apply a scale set in the
 * constructor and a shift set by captionsPlaced(). A derived constructor therefore adds its
 * captions, calls captionsPlaced(), adds the rest and ends with layoutDone(). Refresh_Form() runs
 * the derived fill() with refreshing_ set; a box's handler leads to writeBit(), which starts a new
 * refresh only when none is running.
 */
#include "parameters/windows/digital_io_window.h"

#include "parameters/windows/led_shape.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/client_area_placement.h"
#include "shell/ui/set_and_run.h"
#include "shell/ui/twips.h"
#include "shell/ui/window_services.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace korvane::parameters {

namespace {

constexpr int ClientHeightTwips = 6390;
constexpr int CaptionLeft = 60;
// Room between a caption's end and the LED column.
constexpr int CaptionGapPixels = 6;

const QColor LedColors[2][2] = {
    {QColor(0, 255, 0), QColor(0, 128, 0)},     // row LEDs: lit, dark
    {QColor(255, 255, 0), QColor(128, 128, 0)}, // word LEDs
};

} // namespace

DigitalIoWindow::DigitalIoWindow(const QString& name, const QString& title, int clientWidthTwips,
                                 int leftAtLoadTwips, const shell::ModelData& model, const shell::SharedState& shared,
                                 monitor::ConfigurationWordReads& reads)
    : model_(model), shared_(shared), reads_(reads), clientWidthTwips_(clientWidthTwips), leftAtLoadTwips_(leftAtLoadTwips)
{
    setObjectName(name);
    setWindowTitle(title);
    setFrame(Frame::FixedDialog);
    // A row must hold a box and a line of text.
    QCheckBox probe;
    // The scale only enlarges. If the design's row pitch came to 16 pixels and a box or text line
    // needed 22, everything would grow by 22 / 16 = 1.375; if 14 were enough, the scale would stay
    // 1.
    const int rowPixels = std::max(probe.sizeHint().height() + 2, fontMetrics().height());
    scale_ = std::max(1.0, rowPixels / static_cast<double>(shell::twipsToPixels(RowPitch)));
}

int DigitalIoWindow::length(int twips) const
{
    return static_cast<int>(std::lround(twips * scale_ / shell::kTwipsPerPixel));
}

// Only positions from the LED column rightwards take the extra caption room; the captions
// themselves stay put. Use this for positions and length() for sizes, or a size would be widened
// by the shift.
int DigitalIoWindow::x(int twips) const
{
    return length(twips) + (twips >= LedColumnLeft ? captionExtra_ : 0);
}

int DigitalIoWindow::y(int twips) const
{
    return length(twips);
}

QPoint DigitalIoWindow::centreOf(int leftTwips, int topTwips, int sizeTwips) const
{
    return {x(leftTwips) + length(sizeTwips) / 2, y(topTwips) + length(sizeTwips) / 2};
}

// Centres the label on the height of a box in the same row and records the rightmost caption edge,
// which captionsPlaced() needs.
QLabel* DigitalIoWindow::addCaption(const QString& name, const QString& text, int topTwips)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->adjustSize();
    const QPoint centre = centreOf(CaptionLeft, topTwips, BoxSize);
    label->move(x(CaptionLeft), centre.y() - label->height() / 2);
    captionRight_ = std::max(captionRight_, label->geometry().right());
    return label;
}

void DigitalIoWindow::captionsPlaced()
{
    // Example: captions ending at pixel 120 with the LED column at 110 give 120 + 6 - 110 = 16
    // pixels of shift. Captions ending at 100 would give -4, which is cut to 0. The window size
    // below already includes the shift.
    captionExtra_ = std::max(0, captionRight_ + CaptionGapPixels - length(LedColumnLeft));
    setFixedSize(x(clientWidthTwips_), y(ClientHeightTwips));
    focusFrame_ = new QFrame(this);
    focusFrame_->setObjectName(QStringLiteral("FocusShp"));
    focusFrame_->setStyleSheet(QStringLiteral("QFrame#FocusShp { border: 1px solid red; background: transparent; }"));
    // The frame lies over the focused box, so mouse clicks have to pass through it.
    focusFrame_->setAttribute(Qt::WA_TransparentForMouseEvents);
    focusFrame_->hide();
}

LedShape* DigitalIoWindow::addLed(const QString& name, int colors, int leftTwips, int topTwips)
{
    auto* led = new LedShape(this, name, LedColors[colors][0], LedColors[colors][1]);
    led->setGeometry(x(leftTwips), y(topTwips), length(LedSize), length(LedSize));
    return led;
}

// An LED shape with the same face colour for lit and dark, so it looks the same in either state.
QWidget* DigitalIoWindow::addCircle(const QString& name, int leftTwips, int topTwips, int widthTwips, int heightTwips)
{
    const QColor face = palette().color(QPalette::Button);
    auto* circle = new LedShape(this, name, face, face);
    circle->setGeometry(x(leftTwips), y(topTwips), length(widthTwips), length(heightTwips));
    return circle;
}

QCheckBox* DigitalIoWindow::addBox(const QString& name, int leftTwips, int topTwips)
{
    auto* box = new QCheckBox(this);
    box->setObjectName(name);
    // The box keeps its natural size and is centred on the design's box area, so the lines, which
    // aim at the same centres, meet it in the middle.
    box->resize(box->sizeHint());
    const QPoint centre = centreOf(leftTwips, topTwips, BoxSize);
    box->move(centre - QPoint(box->width() / 2, box->height() / 2));
    box->installEventFilter(this);
    return box;
}

int DigitalIoWindow::lineStart(const QLabel* caption) const
{
    return caption ? caption->geometry().right() + 2 : x(LedColumnLeft);
}

// Two segments: across from the caption to the column, then down through the column to the last
// row.
void DigitalIoWindow::addWordLine(const QLabel* caption, int topTwips, int columnLeftTwips)
{
    const QPoint corner = centreOf(columnLeftTwips, topTwips, BoxSize);
    const QPoint bottom = centreOf(columnLeftTwips, rowTop(IoRows - 1), BoxSize);
    lines_.emplace_back(QPoint(lineStart(caption), corner.y()), corner);
    lines_.emplace_back(corner, bottom);
}

void DigitalIoWindow::addRowLine(const QLabel* caption, int row, int lastColumnLeftTwips)
{
    const QPoint end = centreOf(lastColumnLeftTwips, rowTop(row), BoxSize);
    lines_.emplace_back(QPoint(lineStart(caption), end.y()), end);
}

void DigitalIoWindow::layoutDone()
{
    shell::ArrowKeyNavigator::install(this);
}

// The lines are painted on the window itself, so the boxes and LEDs, being child widgets, appear
// on top of them.
void DigitalIoWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    for (const QLine& line : lines_)
        painter.drawLine(line);
}

// Without the flag, a handler run by fill() would reach the end of writeBit() and call this method
// again from inside itself.
void DigitalIoWindow::Refresh_Form()
{
    refreshing_ = true;
    fill();
    refreshing_ = false;
}

void DigitalIoWindow::showBox(QCheckBox* box, BoxState state, const std::function<void()>& click)
{
    shell::setValueAndRun(*box, state.checked, [&](bool) { click(); });
    box->setEnabled(state.enabled);
}

void DigitalIoWindow::writeBit(const ConfigurationWord& word, int bit, bool set)
{
    // The write routine is told whether a refresh is running. During one, its result is not used,
    // and neither the status text nor the window is touched.
    const BitWriteResult result = WriteConfigurationBit(word, bit, set, refreshing_, shared_.DeviceProfile, reads_);
    if (refreshing_)
        return;
    if (result == BitWriteResult::LastReadFailed)
        shell::SetStatusText(bitWriteRefusedText(word, reads_));
    // Runs after a refused write as well, so the clicked box goes back to what fill() derives from
    // the word.
    Refresh_Form();
}

void DigitalIoWindow::FocusShp_Place(QWidget* box)
{
    const int margin = length(10);
    focusFrame_->setGeometry(box->geometry().adjusted(-margin, -margin, margin, margin));
    // Boxes are created after the frame and would cover it, so it is raised each time.
    focusFrame_->raise();
    focusFrame_->show();
}

// x() yields pixels with the caption shift included, while the placement takes twips, hence the
// conversion back. A left position of 0, as the input window passes, lies before the LED column
// and gets no shift.
void DigitalIoWindow::loading()
{
    // The design's place, moved right as far as the diagram grew, so that
    // the output window still opens beside the input window.
    shell::PlaceInClientArea(*this, shell::pixelsToTwips(x(leftAtLoadTwips_)), 0);
    focusFrame_->hide();   // until a box has the focus
    Refresh_Form();
}

// Watches the boxes set up by addBox() and only observes: the event still goes to the base class.
// Nothing here reacts to losing focus, so the frame stays at the last focused box.
bool DigitalIoWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QCheckBox*>(watched))
            FocusShp_Place(box);
    return ChildWindow::eventFilter(watched, event);
}

} // namespace korvane::parameters
