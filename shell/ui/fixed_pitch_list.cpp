#include "shell/ui/fixed_pitch_list.h"

#include <QFontDatabase>
#include <QListWidget>

namespace korvane::shell {

QListWidget* fixedPitchList(QWidget* parent, const QString& name, const QString& toolTip)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setToolTip(toolTip);
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return list;
}

} // namespace korvane::shell
