#include "shell/ui/fixed_pitch_list.h"

#include <QFontDatabase>
#include <QListWidget>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace korvane::shell {

namespace {

class FullHeightRows final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QStyle* style = option.widget ? option.widget->style() : nullptr;
        const int frame = style ? style->pixelMetric(QStyle::PM_FocusFrameVMargin, &option, option.widget) : 1;
        size.setHeight(std::max(size.height(), option.fontMetrics.height() + 2 * frame));
        return size;
    }
};

} // namespace

QListWidget* fixedPitchList(QWidget* parent, const QString& name, const QString& toolTip)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setToolTip(toolTip);
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    giveRowsFullHeight(list);
    return list;
}

void giveRowsFullHeight(QAbstractItemView* view)
{
    view->setItemDelegate(new FullHeightRows(view));
}

} // namespace korvane::shell
