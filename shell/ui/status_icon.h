#pragma once
// The picture a tab with error and warning lists carries: the keys
// "Warning", "Error" and "ErrorWarning" (the error sign with a small warning
// sign on its corner) drawn from the style's message-box icons.

#include <QIcon>
#include <QString>

class QStyle;

namespace korvane::shell {

QIcon statusIcon(const QString& key, const QStyle& style);

} // namespace korvane::shell
