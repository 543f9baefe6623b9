/*
 * Fills a cell's background before the style draws it. Shading of odd rows takes precedence over
 * the sort-column tint, which is derived from the palette's Base colour through the treemap's
 * colour helpers.
 */
#include "ui/view_painting.h"

#include <QPainter>
#include <QStyle>

#include "treemap/ui_theme.h"

void PaintRowBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                        bool alternateRows, bool dark, int sortColumn) {
  if (option.state & QStyle::State_Selected) return;
  if (alternateRows && index.row() % 2 == 1) {
    painter->fillRect(option.rect, dark ? QColor(0x28, 0x28, 0x28) : QColor(0xF0, 0xF0, 0xF0));
  } else if (index.column() == sortColumn) {
    const QColor base = option.palette.color(QPalette::Base);
    painter->fillRect(option.rect, FromBgr(SortedColumnColor(RGBColor(base.red(), base.green(), base.blue()), dark)));
  }
}
