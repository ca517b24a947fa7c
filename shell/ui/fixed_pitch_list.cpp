/*
 * Builds list boxes in the system's fixed-pitch font and sizes them from font and style metrics.
 * Row height comes from a delegate, which measures whenever the view asks for a size hint; the
 * width is measured once, at the call, from the font the list has then.
 */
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
        // The focus frame takes its margin above and below the text: a font 16 pixels high with a
        // margin of 1 needs 18, so a hint of 17 grows to 18 and one of 20 stays.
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

void holdColumns(QListWidget& list, int columns)
{
    // The row's text stands one pixel inside the focus frame's margin on each side.
    const QStyle* style = list.style();
    const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
    // With characters 8 pixels wide, 40 columns, a text margin of 3, a frame of 1 and a scroll bar
    // of 16, this gives 320 + 6 + 2 + 16 = 344.
    const int row = list.fontMetrics().horizontalAdvance(QString(columns, QLatin1Char('W'))) + 2 * textMargin
        + 2 * list.frameWidth() + style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
    // The minimum only grows, so a larger one set earlier stands.
    if (row > list.minimumWidth())
        list.setMinimumWidth(row);
}

void giveRowsFullHeight(QAbstractItemView* view)
{
    // A view does not own its delegate; being its parent makes the view delete it.
    view->setItemDelegate(new FullHeightRows(view));
}

} // namespace korvane::shell
