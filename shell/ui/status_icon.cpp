/*
 * Paints the combined sign in memory, using the error icon's 16-pixel pixmap as the canvas and
 * putting the warning icon on its lower right quarter.
 */
#include "shell/ui/status_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace korvane::shell {

QIcon statusIcon(const QString& key, const QStyle& style)
{
    const QIcon warning = style.standardIcon(QStyle::SP_MessageBoxWarning);
    if (key == QLatin1String("Warning"))
        return warning;
    const QIcon error = style.standardIcon(QStyle::SP_MessageBoxCritical);
    QPixmap both = error.pixmap(16, 16);
    // QPainter cannot draw on a null pixmap, so that case falls back to the error icon.
    if (key == QLatin1String("Error") || both.isNull())
        return error;
    QPainter painter(&both);
    painter.drawPixmap(both.width() / 2, both.height() / 2, warning.pixmap(both.width() / 2, both.height() / 2));
    painter.end();
    return QIcon(both);
}

} // namespace korvane::shell
