/*
 * Builds one status bar panel from a picture label, hidden at first, and a text label, and reports
 * left clicks with the panel's key. The key is the object name and also decides how the width
 * behaves: the "Status" panel ignores the width of its text, while other panels have room held for
 * their widest known text, their first text and each text set later. Pictures are painted on
 * demand, with the colour chosen by the picture key.
 */
#include "shell/windows/status_panel.h"

#include "shell/ui/text_width.h"
#include "shell/windows/command_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace korvane::shell {

namespace {

QColor pictureColour(const QString& key)
{
    if (key == QLatin1String("GreenPoint")) return QColor(0, 170, 0);
    if (key == QLatin1String("RedPoint")) return QColor(210, 0, 0);
    if (key == QLatin1String("Warning")) return QColor(230, 180, 0);
    if (key == QLatin1String("Error")) return QColor(160, 0, 0);
    if (key == QLatin1String("ErrorWarning")) return QColor(230, 100, 0);
    return {};
}

QPixmap statusPicture(const QString& key)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::black);
    painter.setBrush(pictureColour(key));
    // An 11-pixel circle with 2.5 pixels on each side makes up the 16 pixels, so the point sits in
    // the centre.
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return pixmap;
}

const QString kFreeTextPanel = QStringLiteral("Status");

// The widest text a panel shows, where it shows more than its design text.
QString widestText(const QString& key)
{
    if (key == QLatin1String("Baudrate"))
        return baudratePanelText(1000, 3);
    if (key == QLatin1String("OPMODE"))
        return QStringLiteral("NODE 127: Disconnected (boot)");   // the longest node state
    if (key == QLatin1String("Date"))
        return QStringLiteral("00.00.0000");
    if (key == QLatin1String("Time"))
        return QStringLiteral("00:00");
    return {};
}

} // namespace

StatusPanel::StatusPanel(const QString& key, const QString& text, const QString& toolTip, QWidget* parent)
    : QFrame(parent), pictureLabel_(new QLabel(this)), textLabel_(new QLabel(text, this))
{
    setObjectName(key);
    setToolTip(toolTip);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 0, 3, 0);
    layout->setSpacing(3);
    layout->addWidget(pictureLabel_);
    layout->addWidget(textLabel_, 1);
    pictureLabel_->hide();
    // The bar's texts are laid out for 8-point text, as the design's.
    QFont small = font();
    // Set before the widths are held below, because the text label inherits this font.
    small.setPointSize(8);
    setFont(small);
    if (key == kFreeTextPanel) {
        // With an ignored width the layout makes no room for a long text; the height still follows
        // the label's own policy.
        textLabel_->setSizePolicy(QSizePolicy::Ignored, textLabel_->sizePolicy().verticalPolicy());
        return;
    }
    holdWidthFor(*textLabel_, widestText(key));
    holdWidthFor(*textLabel_, text);
}


QString StatusPanel::text() const
{
    return textLabel_->text();
}

void StatusPanel::setText(const QString& text)
{
    textLabel_->setText(text);
    if (key() != kFreeTextPanel)
        holdWidthFor(*textLabel_, text);
}

void StatusPanel::setPicture(const QString& pictureKey)
{
    // The key is kept because picture() can't read it back from the pixmap.
    picture_ = pictureKey;
    if (pictureKey.isEmpty()) {
        pictureLabel_->hide();
        return;
    }
    pictureLabel_->setPixmap(statusPicture(pictureKey));
    pictureLabel_->show();
}

void StatusPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked(key());
    QFrame::mousePressEvent(event);
}

} // namespace korvane::shell
