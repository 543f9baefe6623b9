/*
 * Draws every cell of the result tree by hand. paint lays down the row background and the style's
 * selection panel, then sends the name column to PaintName and the percent column to PaintPercent,
 * and draws any other column's model text itself. Each path reads the node through NodeRole and
 * stops early for rows without a record. Standard icons are cached per style in FIcons. BarColor
 * is static and needs no delegate instance.
 */
#include "ui/tree_view_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QTreeView>
#include <algorithm>

#include "tree/result_tree.h"
#include "treemap/hls_color.h"
#include "treemap/ui_theme.h"
#include "ui/file_association_details.h"
#include "ui/result_tree_model.h"
#include "ui/view_painting.h"

namespace {

// Gap between a cell edge and its text, on whichever side the text aligns to; PaintName also keeps
// it on the right before eliding.
constexpr int kTextMargin = 4;

// The model hands the node as a const void* under NodeRole; an index carrying no such value yields
// null, which paint checks before any member is read.
const TreeNodeData* NodeData(const QModelIndex& index) {
  return static_cast<const TreeNodeData*>(index.data(TResultTreeModel::NodeRole).value<const void*>());
}

// True when the model asks for right alignment; paint then pads the right side instead of the left
// and checks the text for overflow.
bool RightAligned(const QModelIndex& index) {
  return index.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight;
}

}  // namespace

const QIcon& TTreeViewDelegate::Icon(QStyle::StandardPixmap which, QStyle* style, const QWidget* widget) const {
  // Asked for once per kind and style, not at every row painted.
  if (style != FIconStyle) {
    // Icons made by another style are dropped all at once, so a theme switch or a widget with its
    // own style never gets icons from the wrong style.
    FIcons.clear();
    FIconStyle = style;
  }
  auto it = FIcons.find(which);
  // The returned reference stays valid while the entry is in the map, which holds until the next
  // style change clears it.
  if (it == FIcons.end()) it = FIcons.emplace(which, style->standardIcon(which, nullptr, widget)).first;
  return it->second;
}

QColor TTreeViewDelegate::BarColor(int level, bool dark) {
  // One shade of blue per depth, six deep, then again.
  static const TColor kDepth[6] = {0xFFD4CD, 0xFFC9BB, 0xFFBEA9, 0xFFB497, 0xFFAA85, 0xFFA073};
  // The double modulo keeps the index in 0..5 even for a negative level: level -1 gives (-1 + 6) %
  // 6 = 5, and level 7 gives 1.
  TColor c = kDepth[((level % 6) + 6) % 6] - 0x3030;
  if (dark) {
    // In the dark look the hue is dropped: a weighted grey of the three channels (0.3, 0.6 and
    // 0.1, summing to one) is built and passed through ScaleLuminance with 0.7.
    const int grey = static_cast<int>(0.3 * GetRValue(c) + 0.6 * GetGValue(c) + 0.1 * GetBValue(c));
    c = ScaleLuminance(RGBColor(grey, grey, grey), 0.7);
  }
  return FromBgr(c);
}

// Keeps the style's width but forces every row to RowHeight, so rows stay uniform whatever a cell
// holds.
QSize TTreeViewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize s = QStyledItemDelegate::sizeHint(option, index);
  s.setHeight(RowHeight);
  return s;
}

void TTreeViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  // The view's option already holds the state, the row's place and the palette; the
  // item's own texts are drawn below, so they are not fetched for the option.
  QStyleOptionViewItem opt = option;
  // The copy carries the index so the style primitive below sees which item it is drawing.
  opt.index = index;
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  const TreeNodeData* d = NodeData(index);
  // Tints for alternate rows, the sorted column and the dark look go first, so the selection panel
  // drawn next lies over them.
  PaintRowBackground(painter, opt, index, AlternateRows, Dark, SortColumn);
  // The selection and focus background only; the content is ours.
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
  if (HorizontalLines) {
    const QColor line = option.palette.color(QPalette::Mid);
    // The line sits on the cell's own bottom pixel row, inside its rect.
    painter->fillRect(QRect(opt.rect.left(), opt.rect.bottom(), opt.rect.width(), 1), line);
  }
  // Rows without node data or record keep only the background, the selection and the line.
  if (!d || !d->Record) return;

  painter->save();
  // The clip keeps long text, icons and bars out of the neighbouring columns; save and restore
  // undo the clip, font and pen for the next cell.
  painter->setClipRect(option.rect);
  if (index.column() == tcFolder) {
    PaintName(painter, option, index);
  } else if (index.column() == tcPercentOfParent) {
    PaintPercent(painter, option, index);
  } else {
    // Built-in unit words carry blanks for another toolkit's alignment; ours aligns itself.
    QString text = index.data(Qt::DisplayRole).toString().trimmed();
    QColor color = option.palette.color(QPalette::Text);
    // Only non-file-node rows get brackets; a file node row stays plain even when the flag is set.
    if (index.column() == tcAllocated && d->Record->DoNotCountFlag && !d->IsFileNode) {
      text = QLatin1Char('(') + text + QLatin1Char(')');
      color = option.palette.color(QPalette::Disabled, QPalette::Text);
    }
    if (d->Record->Deleted) color = Qt::red;
    QFont font = option.font;
    font.setStrikeOut(d->Record->Deleted);
    painter->setFont(font);
    painter->setPen(color);
    const bool right = RightAligned(index);
    // The margin goes on the side the text hugs, so the far side can run to the cell edge.
    const QRect r = right ? option.rect.adjusted(0, 0, -kTextMargin, 0) : option.rect.adjusted(kTextMargin, 0, 0, 0);
    painter->drawText(r, Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine, text);
    // Right-aligned text wider than the cell is cut on its left by the clip; the two-pixel red bar
    // at the cell's left edge shows that the number is incomplete.
    if (right && QFontMetrics(font).horizontalAdvance(text) > r.width())
      painter->fillRect(QRect(option.rect.left(), option.rect.top(), 2, option.rect.height()), Qt::red);
  }
  painter->restore();
}

void TTreeViewDelegate::PaintName(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  const TreeNodeData* d = NodeData(index);
  const TMFT_RECORD& r = *d->Record;
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  QRect rect = option.rect;
  // A row 20 high gives min(18, max(16, 14)) = 16. A row 30 high gives min(28, 24) = 24. A row 16
  // high gives min(14, 16) = 14, so the icon always leaves at least a pixel above and below.
  const int iconSide = std::min(rect.height() - 2, std::max(16, rect.height() - 6));
  QColor color = option.palette.color(QPalette::Text);
  if (!d->IsFileNode) {
    const bool root = !d->ParentRecord;
    const bool hidden = r.DOSAttrib & 0x2;
    QIcon icon;
    // Only non-root, non-folder entries ask the association cache for an icon by file name; a null
    // result falls back to the style's drive, folder or file icon.
    if (!root && !r.IsFolder()) icon = FFass.FileIcon(std::u16string_view(r.Filename, NameLength(r)));
    if (icon.isNull())
      icon = Icon(root ? QStyle::SP_DriveHDIcon : r.IsFolder() ? QStyle::SP_DirIcon : QStyle::SP_FileIcon, style, widget);
    const QRect iconRect(rect.left() + 1, rect.top() + (rect.height() - iconSide) / 2, iconSide, iconSide);
    icon.paint(painter, iconRect, Qt::AlignCenter, hidden ? QIcon::Disabled : QIcon::Normal);
    // Compressed entries in the highlight colour, hidden ones greyed (hidden wins).
    if (r.DOSAttrib & 0x800)
      color = Dark ? FromBgr(LightenColor(LightenColor(RGBColor(0, 128, 128))))
                   : option.palette.color(QPalette::Highlight);
    if (hidden) color = Dark ? QColor(160, 160, 160) : option.palette.color(QPalette::Disabled, QPalette::Text);
    // Text starts past a square as wide as the row is tall plus 2 pixels, which covers the icon
    // drawn from left + 1.
    rect.setLeft(rect.left() + rect.height() + 2);
  } else {
    // File node rows have no icon, only the margin.
    rect.setLeft(rect.left() + kTextMargin);
  }
  // Deleted overrides every attribute colour chosen above.
  if (r.Deleted) color = Qt::red;
  QFont font = option.font;
  font.setStrikeOut(r.Deleted);
  painter->setFont(font);
  painter->setPen(color);
  const QString text = index.data(Qt::DisplayRole).toString();
  // Elided to the room left after the right margin, so a long name ends in an ellipsis rather than
  // being sliced by the clip.
  painter->drawText(rect.adjusted(0, 0, -kTextMargin, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                    QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width() - kTextMargin));
}

void TTreeViewDelegate::PaintPercent(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  const TreeNodeData* d = NodeData(index);
  const QRect cell = option.rect;
  // Out-of-range percentages are pinned to 0..100, so the bar never runs past the cell.
  const float p = std::clamp(index.data(TResultTreeModel::PercentRole).toFloat(), 0.0f, 100.0f);
  // The indent grows one twelfth of the width per level, capped at seven steps; the bool adds one
  // step for file nodes. A 120-wide cell at level 2 gives 10 * 2 = 20.
  const int indent = cell.width() / 12 * std::min(d->Level + d->IsFileNode, 7);
  const int left = cell.left() + indent;
  // The bar fills p percent of what is left after the indent: p 50 in that 120-wide cell fills 50
  // of the remaining 100 pixels.
  const int filled = static_cast<int>(p / 100.0f * static_cast<float>(cell.width() - indent));
  if (filled > 0) painter->fillRect(QRect(left, cell.top(), filled, cell.height() - 1), BarColor(d->Level, Dark));
  painter->setPen(Dark ? QColor(0x40, 0x40, 0x40) : QColor(0xE0, 0xE0, 0xE0));
  // The frame is drawn even at 0%, so an empty bar still shows its full extent.
  painter->drawRect(QRect(left, cell.top(), cell.right() - left, cell.height() - 1));
  painter->setPen(d->Record->Deleted ? QColor(Qt::red) : option.palette.color(QPalette::Text));
  painter->setFont(option.font);
  painter->drawText(cell.adjusted(0, 0, -kTextMargin, 0), Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine,
                    index.data(Qt::DisplayRole).toString());
}
