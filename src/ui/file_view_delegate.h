// Paints the file view's cells: the type icon and the name with the search's matches
// in bold and colour, the path likewise (only its name part when names are matched),
// the "Percent of Drive" bar, numbers cut on the left with a red mark when they do not
// fit, greyed allocations of further hard-link names and struck-out deleted entries.
// The texts come from the model; only drawing is here.
#pragma once

#include <QStyledItemDelegate>
#include <functional>
#include <string_view>
#include <vector>

#include "query/match_highlight.h"

class TFileAssociationDetails;

class TFileViewDelegate : public QStyledItemDelegate {
 public:
  TFileViewDelegate(TFileAssociationDetails& fass, QObject* parent = nullptr)
      : QStyledItemDelegate(parent), FFass(fass) {}

  bool Dark = false;
  bool AlternateRows = false;
  int SortColumn = -1;
  int RowHeight = 20;
  bool NamesOnly = false;  // "Match file name only": the path's folder part is not marked
  // Where a text matches the current search.
  std::function<std::vector<TMatchSpan>(std::u16string_view)> Matches;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  void PaintMarked(QPainter* painter, const QRect& rect, const QString& text, size_t markFrom,
                   const QStyleOptionViewItem& option, const QColor& color) const;
  TFileAssociationDetails& FFass;
};
