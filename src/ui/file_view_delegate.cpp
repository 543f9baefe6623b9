/*
 * Paints the file view's cells. Each cell reads its record from the model's record role, colours
 * its text from the record's attributes and deleted state, then draws what its column needs: icon
 * and marked name, marked path, percent bar, or aligned text. Marks come from the Matches
 * callback, which returns spans of the text passed to it. PaintMarked turns those spans into
 * alternating plain and bold runs drawn left to right. Row height comes from RowHeight.
 */
#include "ui/file_view_delegate.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>

#include "export/file_row_text.h"
#include "query/file_type_stats.h"
#include "treemap/hls_color.h"
#include "treemap/ui_theme.h"
#include "ui/file_association_details.h"
#include "ui/file_list_model.h"
#include "ui/tree_view_delegate.h"
#include "ui/ui_text.h"
#include "ui/view_painting.h"

namespace {

constexpr int kTextMargin = 4;

const TMFT_RECORD* RecordAt(const QModelIndex& index) {
  // The model's integer is cast back to a record. An index with no record gives an empty value,
  // which reads as 0 and so as null.
  return reinterpret_cast<const TMFT_RECORD*>(index.data(TFileListModel::RecordRole).value<quintptr>());
}

}  // namespace

QSize TFileViewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize s = QStyledItemDelegate::sizeHint(option, index);
  s.setHeight(RowHeight);
  return s;
}

void TFileViewDelegate::PaintMarked(QPainter* painter, const QRect& rect, const QString& text, size_t markFrom,
                                    const QStyleOptionViewItem& option, const QColor& color) const {
  std::vector<TMatchSpan> spans;
  if (Matches) {
    const std::u16string_view whole(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
    // Matches sees only the text from markFrom on, clamped to the text's length, so each span
    // start is shifted back by markFrom. With markFrom 10, a span at 2 marks position 12.
    for (TMatchSpan s : Matches(whole.substr(std::min(markFrom, whole.size())))) {
      s.Start += markFrom;
      spans.push_back(s);
    }
  }
  const QColor mark = Dark ? QColor(0x70, 0xBE, 0xFF) : QColor(0x38, 0x38, 0xFF);
  QFont plain = option.font;
  QFont bold = plain;
  bold.setBold(true);
  // Runs of plain and marked text, drawn one after another, cut at the cell's end.
  int x = rect.left();
  size_t at = 0;
  auto run = [&](size_t from, size_t to, bool marked) {
    // Empty runs, and runs that would start at or past the cell's right edge, are not drawn.
    if (to <= from || x >= rect.right()) return;
    const QString part = text.mid(static_cast<qsizetype>(from), static_cast<qsizetype>(to - from));
    painter->setFont(marked ? bold : plain);
    painter->setPen(marked ? mark : color);
    const int w = QFontMetrics(painter->font()).horizontalAdvance(part);
    painter->drawText(QRect(x, rect.top(), std::max(0, rect.right() - x), rect.height()),
                      Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, part);
    // x advances by the run's width in its own font, so a bold run pushes the next run further
    // right.
    x += w;
  };
  for (const TMatchSpan& s : spans) {
    // Each span first draws the plain text since the previous span, then the span itself in bold.
    run(at, s.Start, false);
    run(s.Start, s.Start + s.Length, true);
    at = s.Start + s.Length;
  }
  // The rest of the text after the last span is drawn plain.
  run(at, static_cast<size_t>(text.size()), false);
}

void TFileViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  opt.index = index;
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  const bool selected = opt.state & QStyle::State_Selected;
  PaintRowBackground(painter, opt, index, AlternateRows, Dark, SortColumn);
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
  const TMFT_RECORD* r = RecordAt(index);
  // A row with no record gets its background only.
  if (!r) return;

  painter->save();
  painter->setClipRect(option.rect);
  QColor color = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
  // Later checks override earlier ones: deleted red wins over hidden grey, which wins over
  // compressed blue. Each of these also replaces the selection text colour.
  if (r->DOSAttrib & FILE_ATTRIBUTE_COMPRESSED) color = Qt::blue;
  if (r->DOSAttrib & FILE_ATTRIBUTE_HIDDEN) color = option.palette.color(QPalette::Disabled, QPalette::Text);
  if (r->Deleted) color = Qt::red;
  QFont font = option.font;
  // Deleted records are struck through. The font travels in opt to PaintMarked.
  font.setStrikeOut(r->Deleted);
  opt.font = font;
  const QString text = index.data(Qt::DisplayRole).toString();
  const QRect rect = option.rect;
  switch (index.column()) {
    case fcName: {
      // Icon side: a 20-pixel row gives min(18, max(16, 14)) = 16, and a 30-pixel row gives
      // min(28, 24) = 24.
      const int side = std::min(rect.height() - 2, std::max(16, rect.height() - 6));
      QIcon icon;
      if (r->IsFolder()) {
        icon = style->standardIcon(QStyle::SP_DirIcon, nullptr, widget);
      } else {
        icon = FFass.FileIcon(std::u16string_view(r->Filename, NameLength(*r)));
        if (icon.isNull()) icon = style->standardIcon(QStyle::SP_FileIcon, nullptr, widget);
      }
      icon.paint(painter, QRect(rect.left() + 1, rect.top() + (rect.height() - side) / 2, side, side));
      // The name starts one row height plus 2 pixels from the left edge, which leaves a square for
      // the icon.
      PaintMarked(painter, rect.adjusted(rect.height() + 2, 0, 0, 0), text, 0, opt, color);
      break;
    }
    case fcPath: {
      // With names matched, only the name part of the path is marked.
      const size_t nameStart = NamesOnly ? static_cast<size_t>(text.size()) - NameLength(*r) : 0;
      PaintMarked(painter, rect.adjusted(kTextMargin, 0, 0, 0), text, nameStart, opt, color);
      break;
    }
    case fcPercentOfDrive: {
      const float p = index.data(TFileListModel::PercentRole).toFloat();
      const int w = static_cast<int>(static_cast<float>(rect.width()) * std::clamp(p, 0.0f, 100.0f) / 100.0f);
      // The bar is inset one pixel at the top and bottom, and the outline matches that inset.
      painter->fillRect(QRect(rect.left(), rect.top() + 1, w, rect.height() - 2), TTreeViewDelegate::BarColor(0, Dark));
      painter->setPen(Dark ? QColor(0x40, 0x40, 0x40) : QColor(0xE0, 0xE0, 0xE0));
      painter->drawRect(rect.adjusted(0, 1, -1, -2));
      painter->setPen(color);
      painter->setFont(font);
      painter->drawText(rect.adjusted(0, 0, -kTextMargin, 0), Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine,
                        text);
      break;
    }
    default: {
      // Alignment is taken from the model, so the delegate and the header agree.
      const bool right = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight;
      // Allocation shows greyed for records flagged as not counted.
      if (index.column() == fcAllocated && r->DoNotCountFlag)
        color = option.palette.color(QPalette::Disabled, QPalette::Text);
      painter->setFont(font);
      painter->setPen(color);
      const QString shown = text.trimmed();
      const QRect t = right ? rect.adjusted(0, 0, -kTextMargin, 0) : rect.adjusted(kTextMargin, 0, 0, 0);
      painter->drawText(t, Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine, shown);
      // A red stripe at the left edge shows that a right-aligned value is wider than its cell.
      if (right && QFontMetrics(font).horizontalAdvance(shown) > t.width())
        painter->fillRect(QRect(rect.left(), rect.top(), 2, rect.height()), Qt::red);
      break;
    }
  }
  painter->restore();
}
